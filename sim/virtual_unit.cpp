/*
 * Plays the unit's side of the serial line. Feed collects bytes, finds frames by their start byte
 * and passes each to the raw or the hex parser, which cuts it out whole before deciding whether
 * the unit hears it. A heard command first picks the fault rules that apply, then acts on the
 * unit's state and builds its answer at the end of out_, where faults may alter, shorten or drop
 * it. Answers wait there until the caller takes them. The log keeps ignored commands too, with the
 * reason.
 */
#include "sim/virtual_unit.h"

#include <algorithm>
#include <cstring>

namespace lumvik::sim {

// ---- fault rule shorthands ----------------------------------------------

FaultRule FaultRule::Nak(char letter, uint8_t status, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::Nak};
    // The status is not part of the refused answer; it waits in pendingStatus_ for the next 'c'.
    r.status = status;
    return r;
}

FaultRule FaultRule::WrongAck(char letter, uint8_t ackByte, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::WrongAck};
    r.ackByte = ackByte;
    return r;
}

FaultRule FaultRule::NoAnswer(char letter, uint32_t occurrence)
{
    return FaultRule{letter, occurrence, FaultKind::NoAnswer};
}

FaultRule FaultRule::Short(char letter, uint32_t bytesDropped, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::ShortAnswer};
    // Counted from the end with the ACK included, so dropping 1 of the 7 bytes of an 'a' answer
    // loses just the ACK.
    r.count = bytesDropped;
    return r;
}

FaultRule FaultRule::Corrupt(char letter, uint32_t offset, uint8_t xorMask, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::CorruptByte};
    r.offset = offset;
    r.xorMask = xorMask;
    return r;
}

FaultRule FaultRule::BadHex(char letter, uint32_t charOffset, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::BadHexDigit};
    // Counts characters, two to a value: offset 3 is the second digit of the second value.
    r.offset = charOffset;
    return r;
}

FaultRule FaultRule::WriteNotStored(char letter, uint32_t occurrence)
{
    return FaultRule{letter, occurrence, FaultKind::WriteNotStored};
}

FaultRule FaultRule::WriteByteWrong(char letter, uint32_t offset, uint8_t xorMask, uint32_t occurrence)
{
    FaultRule r{letter, occurrence, FaultKind::WriteByteWrong};
    r.offset = offset;
    r.xorMask = xorMask;
    return r;
}

// The command still runs, so the pending status is cleared although no answer goes out.
FaultRule FaultRule::StatusUnanswered(uint32_t occurrence) { return NoAnswer('c', occurrence); }

FaultRule FaultRule::StatusSecondByte(uint8_t value, uint32_t occurrence)
{
    // A 'c' answer is the status and then the ACK, so the second byte is the one WrongAck
    // replaces.
    return WrongAck('c', value, occurrence);
}

// ---- log helpers ----------------------------------------------------------

std::vector<uint32_t> LengthsOf(std::span<const ReceivedCommand> log, char letter)
{
    std::vector<uint32_t> lengths;
    for (const ReceivedCommand& c : log)
        if (c.letter == letter)
            lengths.push_back(c.length);
    return lengths;
}

std::string LettersOf(std::span<const ReceivedCommand> log, bool heardOnly)
{
    std::string letters;
    for (const ReceivedCommand& c : log)
        if (!heardOnly || c.ignored == Ignored::No)
            letters.push_back(c.letter);
    return letters;
}

// ---- the unit -------------------------------------------------------------

namespace {

uint32_t Get24(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The longest hex frame line the unit waits for before it gives the frame up.
constexpr std::size_t kMaxHexLine = 40;

uint32_t EepromSizeFromByte(uint8_t b) { return b == 0 ? 256 : b; }

}  // namespace

VirtualUnit::VirtualUnit(UnitState state) : state_(std::move(state))
{
    out_.reserve(2 * 4200);
}

void VirtualUnit::SetFaults(Faults faults)
{
    faults_ = std::move(faults);
    // Occurrences are counted from here on, so a rule for the first 'd' means the first one after
    // this call.
    seen_.fill(0);
    unplugBudget_ = faults_.unplugAfterBytes;
    unplugRequested_ = false;
    unplugged_ = false;
}

bool VirtualUnit::TakeUnplugRequest()
{
    bool r = unplugRequested_;
    // Reported once. unplugged_ stays set, and answers stay empty, until PowerCycle or SetFaults.
    unplugRequested_ = false;
    return r;
}

void VirtualUnit::ClearLog()
{
    log_.clear();
    // The occurrence counters in seen_ are kept, so clearing the log does not make fault rules
    // fire again.
    bytesReceived_ = bytesSent_ = bytesDiscarded_ = 0;
}

std::vector<uint8_t> VirtualUnit::TakeOutput()
{
    std::vector<uint8_t> taken;
    taken.swap(out_);
    return taken;
}

void VirtualUnit::SwapOutput(std::vector<uint8_t>& into)
{
    // Emptied before the swap because it becomes the next output buffer; a caller that passes the
    // same vector each time reuses its memory.
    into.clear();
    into.swap(out_);
}

void VirtualUnit::DropPartialFrame()
{
    bytesDiscarded_ += in_.size() - inPos_;
    in_.clear();
    inPos_ = 0;
}

// The memories, the log and the fault counters survive. So does what is left of the unplug budget;
// once used up, it takes SetFaults to start another.
void VirtualUnit::PowerCycle()
{
    DropPartialFrame();
    out_.clear();
    // 0 means the client's speed is not known, which Hears lets pass.
    clientBaud_ = 0;
    unplugRequested_ = false;
    unplugged_ = false;
    pendingStatus_ = 0;
    state_.unitBaud = state_.powerOnBaud;
    state_.navimotraFlashPointer = 0;
}

void VirtualUnit::Feed(const uint8_t* data, std::size_t n)
{
    if (n == 0)
        return;
    bytesReceived_ += n;
    in_.insert(in_.end(), data, data + n);
    // Input may be split anywhere. A frame not yet complete stays in in_ and is parsed again from
    // its start byte at the next call.
    while (inPos_ < in_.size()) {
        const uint8_t b = in_[inPos_];
        if (b != kRawStart && b != kHexStart) {
            ++inPos_;
            ++bytesDiscarded_;
            continue;
        }
        std::size_t consumed = 0;
        Parse p = (b == kRawStart) ? ParseRaw(inPos_, consumed) : ParseHex(inPos_, consumed);
        if (p == Parse::NeedMore)
            break;
        if (p == Parse::Skip) {
            // Only the start byte is dropped, so a frame that begins inside the refused bytes is
            // still found.
            ++inPos_;
            ++bytesDiscarded_;
            continue;
        }
        inPos_ += consumed;
    }
    if (inPos_ == in_.size()) {
        in_.clear();
        inPos_ = 0;
    } else if (inPos_ > 65536) {
        // Removing from the front moves the rest down, so this waits until more than 65536 used
        // bytes have piled up.
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inPos_));
        inPos_ = 0;
    }
}

// The order of the tests matters for the log, which keeps the first reason that fits.
Ignored VirtualUnit::Hears(Dialect dialect) const
{
    if (faults_.silent)
        return Ignored::Silent;
    if (state_.answersOnlyAtUnitBaud && clientBaud_ != 0 && clientBaud_ != state_.unitBaud)
        return Ignored::WrongSpeed;
    const Dialect own = state_.family == Family::Lumvik ? Dialect::Raw : Dialect::Hex;
    if (dialect != own)
        return Ignored::WrongDialect;
    return Ignored::No;
}

void VirtualUnit::CollectRules(char letter)
{
    // Heard commands are counted per letter, starting at 1. A rule for any letter with occurrence
    // 1 therefore hits the first 'a' and also the first 'd'. The cast keeps the index from being
    // negative.
    const uint32_t seen = ++seen_[static_cast<uint8_t>(letter)];
    active_.clear();
    for (const FaultRule& r : faults_.rules) {
        if (r.kind == FaultKind::None)
            continue;
        if (r.letter != 0 && r.letter != letter)
            continue;
        if (r.occurrence != 0 && r.occurrence != seen)
            continue;
        active_.push_back(&r);
    }
}

VirtualUnit::Parse VirtualUnit::ParseRaw(std::size_t at, std::size_t& consumed)
{
    const std::size_t avail = in_.size() - at;
    if (avail < 2)
        return Parse::NeedMore;
    const char letter = static_cast<char>(in_[at + 1]);
    std::size_t paramCount = 0;
    switch (letter) {
    case 'a': case 'b': case 'i': paramCount = 0; break;
    case 'c': paramCount = 1; break;
    case 'f': case 'g': paramCount = 2; break;
    case 'd': case 'e': paramCount = 6; break;
    default: return Parse::Skip;
    }
    if (avail < 2 + paramCount)
        return Parse::NeedMore;
    // Points into in_, which must not change until ExecuteRaw has used the payload.
    const uint8_t* params = &in_[at + 2];
    std::size_t payload = 0;
    ReceivedCommand cmd;
    cmd.dialect = Dialect::Raw;
    cmd.letter = letter;
    cmd.paramCount = static_cast<uint8_t>(paramCount);
    std::copy(params, params + paramCount, cmd.params.begin());
    cmd.clientBaud = clientBaud_;
    if (letter == 'd' || letter == 'e') {
        cmd.address = Get24(params);
        // For 'd' the payload follows these six bytes: a 528-byte page makes a frame of 2 + 6 +
        // 528 = 536 bytes. An 'e' that asks for too much has no payload to mistake, so it is left
        // for ExecuteRaw to refuse.
        cmd.length = Get24(params + 3);
        if (letter == 'd') {
            // A page is at most 4096 bytes; a longer frame is taken for noise.
            if (cmd.length > kMaxRawTransfer)
                return Parse::Skip;
            payload = cmd.length;
        }
    } else if (letter == 'f' || letter == 'g') {
        cmd.length = EepromSizeFromByte(params[1]);
        if (letter == 'f')
            payload = cmd.length;
    }
    if (avail < 2 + paramCount + payload)
        return Parse::NeedMore;
    consumed = 2 + paramCount + payload;

    // The frame is complete by now, payload included, so an ignored 'd' is stepped over as a whole
    // and its data is not searched for start bytes.
    cmd.ignored = Hears(Dialect::Raw);
    if (cmd.ignored == Ignored::No) {
        CollectRules(letter);
        ExecuteRaw(cmd, params + paramCount);
    }
    log_.push_back(cmd);
    return Parse::Done;
}

VirtualUnit::Parse VirtualUnit::ParseHex(std::size_t at, std::size_t& consumed)
{
    const std::size_t avail = in_.size() - at;
    if (avail < 2)
        return Parse::NeedMore;
    const uint8_t letterByte = in_[at + 1];
    if (letterByte == '\r' || letterByte == '\n' || letterByte == kRawStart || letterByte == kHexStart)
        return Parse::Skip;
    std::size_t lf = at + 2;
    for (; lf < in_.size(); ++lf) {
        const uint8_t c = in_[lf];
        if (c == '\n')
            break;
        // A start byte means this line was cut off and another begins. The length limit keeps a
        // line without an end from holding back what follows.
        if (c == kRawStart || c == kHexStart || lf - at > kMaxHexLine)
            return Parse::Skip;
    }
    if (lf == in_.size())
        return Parse::NeedMore;
    consumed = lf + 1 - at;

    ReceivedCommand cmd;
    cmd.dialect = Dialect::Hex;
    cmd.letter = static_cast<char>(letterByte);
    cmd.clientBaud = clientBaud_;
    std::size_t end = lf;
    if (end > at + 2 && in_[end - 1] == '\r')
        --end;
    const std::size_t digits = end - (at + 2);
    // Digits must come in pairs and fit into params. A malformed frame is still used up and
    // logged, but gets no answer.
    bool wellFormed = digits % 2 == 0 && digits / 2 <= cmd.params.size();
    for (std::size_t i = 0; wellFormed && i < digits / 2; ++i) {
        int hi = HexValue(in_[at + 2 + 2 * i]);
        int lo = HexValue(in_[at + 3 + 2 * i]);
        if (hi < 0 || lo < 0)
            wellFormed = false;
        else
            cmd.params[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (wellFormed) {
        cmd.paramCount = static_cast<uint8_t>(digits / 2);
        std::size_t expected = 0;
        switch (cmd.letter) {
        case 'A': case 'B': case 'D': case 'F': case 'J': expected = 0; break;
        case 'C': expected = 1; break;
        case 'E': expected = 3; break;
        default: wellFormed = false;
        }
        if (cmd.paramCount != expected)
            wellFormed = false;
    }
    // Most significant byte first, unlike the raw frames: the digits 001000 give 0x001000, or
    // 4096.
    if (wellFormed && cmd.letter == 'E')
        cmd.address = (cmd.params[0] << 16) | (cmd.params[1] << 8) | cmd.params[2];
    if (wellFormed && cmd.letter == 'C')
        cmd.length = cmd.params[0];

    cmd.ignored = Hears(Dialect::Hex);
    if (cmd.ignored == Ignored::No && !wellFormed)
        cmd.ignored = Ignored::Malformed;
    if (cmd.ignored == Ignored::No) {
        CollectRules(cmd.letter);
        ExecuteHex(cmd);
    }
    log_.push_back(cmd);
    return Parse::Done;
}

void VirtualUnit::ReadFlashInto(uint32_t address, uint32_t length)
{
    const std::size_t size = state_.flash.size();
    // Clamped first so that size - from cannot wrap. The answer gets exactly length bytes: 4 bytes
    // from the last flash address give one stored byte and three of 0xFF.
    const std::size_t from = std::min<std::size_t>(address, size);
    const std::size_t inside = std::min<std::size_t>(length, size - from);
    out_.insert(out_.end(), state_.flash.begin() + static_cast<std::ptrdiff_t>(from),
                state_.flash.begin() + static_cast<std::ptrdiff_t>(from + inside));
    out_.insert(out_.end(), length - inside, 0xFF);
}

void VirtualUnit::WriteMemory(std::vector<uint8_t>& memory, uint32_t address, const uint8_t* data, uint32_t length)
{
    // The memory stays as it was, yet the caller goes on to acknowledge the write.
    for (const FaultRule* r : active_)
        if (r->kind == FaultKind::WriteNotStored)
            return;
    // Bytes past the end of the memory are lost.
    const std::size_t from = std::min<std::size_t>(address, memory.size());
    const std::size_t inside = std::min<std::size_t>(length, memory.size() - from);
    std::memcpy(memory.data() + from, data, inside);
    for (const FaultRule* r : active_)
        if (r->kind == FaultKind::WriteByteWrong && r->offset < inside)
            memory[from + r->offset] ^= r->xorMask;
}

// A command acts on the state before the faults shape its answer, so the data of a 'd' answered
// with NAK has still been stored, unless a write rule prevents it.
void VirtualUnit::ExecuteRaw(ReceivedCommand& cmd, const uint8_t* payload)
{
    BeginAnswer();
    switch (cmd.letter) {
    case 'a':
        out_.insert(out_.end(), state_.ident.begin(), state_.ident.end());
        EndRawAnswer(true);
        break;
    case 'b':
        break;  // end of the connection: nothing is answered
    case 'c': {
        // The status of the last refusal, then 0x06; reading it clears it.
        const uint8_t status = pendingStatus_;
        // Cleared before EndRawAnswer, where a Nak rule on this very 'c' may set a new status.
        pendingStatus_ = 0;
        out_.push_back(status);
        EndRawAnswer(true);
        break;
    }
    case 'd':
        WriteMemory(state_.flash, cmd.address, payload, cmd.length);
        EndRawAnswer(true);
        break;
    case 'e':
        if (cmd.length > kMaxRawTransfer) {
            // More than one transfer buffer: refused without data.
            pendingStatus_ = 0;
            // Goes straight to Emit, so rules that change data or the ACK do not touch this
            // refusal, but those that drop bytes do.
            out_.push_back(kNak);
            Emit();
            break;
        }
        ReadFlashInto(cmd.address, cmd.length);
        EndRawAnswer(true);
        break;
    case 'f':
        WriteMemory(state_.eeprom, 0, payload, cmd.length);
        EndRawAnswer(true);
        break;
    case 'g': {
        const std::size_t inside = std::min<std::size_t>(cmd.length, state_.eeprom.size());
        out_.insert(out_.end(), state_.eeprom.begin(), state_.eeprom.begin() + static_cast<std::ptrdiff_t>(inside));
        out_.insert(out_.end(), cmd.length - inside, 0xFF);
        EndRawAnswer(true);
        break;
    }
    case 'i':
        out_.insert(out_.end(), state_.idBlock.begin(), state_.idBlock.end());
        EndRawAnswer(true);
        break;
    default:
        break;
    }
}

void VirtualUnit::ExecuteHex(ReceivedCommand& cmd)
{
    BeginAnswer();
    // Values are collected as plain bytes and become text in EndHexAnswer; a command that does not
    // call it answers nothing.
    values_.clear();
    switch (cmd.letter) {
    case 'A':
        values_.push_back(state_.presenceAnswer);
        EndHexAnswer();
        break;
    case 'B':
        values_.assign(state_.navimotraIdent.begin(), state_.navimotraIdent.end());
        EndHexAnswer();
        break;
    case 'C':
        // The unit changes its own speed; nothing is answered. Unknown codes
        // leave the speed as it is.
        if (uint32_t baud = BaudForSpeedCode(cmd.params[0]); baud != 0)
            state_.unitBaud = baud;
        break;
    case 'D':
        break;
    case 'E':
        state_.navimotraFlashPointer = cmd.address;
        values_.push_back(0x00);
        EndHexAnswer();
        break;
    case 'F': {
        const std::size_t size = state_.flash.size();
        uint8_t sum = 0;
        // 1024 bytes and their sum make 1025 values, or 2050 characters. For erased flash the sum,
        // kept to 8 bits, is 1024 x 255 modulo 256 = 0.
        for (uint32_t i = 0; i < 1024; ++i) {
            const std::size_t a = static_cast<std::size_t>(state_.navimotraFlashPointer) + i;
            const uint8_t v = a < size ? state_.flash[a] : 0xFF;
            values_.push_back(v);
            sum = static_cast<uint8_t>(sum + v);
        }
        // The pointer moves on even if a fault drops the answer, and wraps at 24 bits: 0xFFFC00
        // goes to 0.
        state_.navimotraFlashPointer = (state_.navimotraFlashPointer + 1024) & 0xFFFFFF;
        values_.push_back(sum);  // one more value after the block
        EndHexAnswer();
        break;
    }
    case 'J': {
        uint8_t sum = 0;
        for (uint32_t i = 0; i < kNavimotraEepromSize; ++i) {
            const uint8_t v = i < state_.eeprom.size() ? state_.eeprom[i] : 0xFF;
            values_.push_back(v);
            sum = static_cast<uint8_t>(sum + v);
        }
        values_.push_back(sum);
        EndHexAnswer();
        break;
    }
    default:
        break;
    }
}

void VirtualUnit::EndRawAnswer(bool withAck)
{
    // Taken before the ACK is added, so that rule offsets count from the data.
    const std::size_t dataLen = out_.size() - answerStart_;
    uint8_t ack = kAck;
    for (const FaultRule* r : active_) {
        switch (r->kind) {
        case FaultKind::CorruptByte:
            if (r->offset < dataLen)
                out_[answerStart_ + r->offset] ^= r->xorMask;
            break;
        case FaultKind::Nak:
            // The data still goes out ahead of the NAK. When several rules set this byte, the last
            // in the list wins.
            ack = kNak;
            pendingStatus_ = r->status;
            break;
        case FaultKind::WrongAck:
            ack = r->ackByte;
            break;
        default:
            break;
        }
    }
    if (withAck) {
        out_.push_back(ack);
        // A second pass, because the ACK byte is settled only after every rule has been seen. A
        // 'd' answer has no data, so offset 0 lands here.
        for (const FaultRule* r : active_)
            if (r->kind == FaultKind::CorruptByte && r->offset == dataLen)
                out_.back() ^= r->xorMask;
    }
    Emit();
}

void VirtualUnit::EndHexAnswer()
{
    // Changed before encoding, so the answer is still valid hex. The sum after an 'F' or 'J' block
    // was taken earlier and is not adjusted to a changed byte.
    for (const FaultRule* r : active_)
        if (r->kind == FaultKind::CorruptByte && r->offset < values_.size())
            values_[r->offset] ^= r->xorMask;
    const std::size_t start = out_.size();
    out_.resize(start + 2 * values_.size());
    uint8_t* p = out_.data() + start;
    for (uint8_t v : values_) {
        *p++ = static_cast<uint8_t>(kHexDigits[v >> 4]);
        *p++ = static_cast<uint8_t>(kHexDigits[v & 0x0F]);
    }
    for (const FaultRule* r : active_)
        if (r->kind == FaultKind::BadHexDigit && r->offset < 2 * values_.size())
            out_[start + r->offset] = 'G';
    Emit();
}

void VirtualUnit::Emit()
{
    std::size_t len = out_.size() - answerStart_;
    for (const FaultRule* r : active_) {
        if (r->kind == FaultKind::NoAnswer)
            len = 0;
        else if (r->kind == FaultKind::ShortAnswer)
            len -= std::min<std::size_t>(len, r->count);
    }
    if (unplugged_) {
        len = 0;
    } else if (unplugBudget_) {
        // With a budget of 10 and 7-byte answers, the first leaves 3, and the second is cut to 3
        // bytes and raises the request. A budget used up exactly also unplugs.
        if (len >= *unplugBudget_) {
            len = static_cast<std::size_t>(*unplugBudget_);
            unplugBudget_.reset();
            unplugRequested_ = true;
            unplugged_ = true;
        } else {
            *unplugBudget_ -= len;
        }
    }
    // Cuts only the current answer; earlier ones still waiting in out_ are kept.
    out_.resize(answerStart_ + len);
    bytesSent_ += len;
}

}  // namespace lumvik::sim
