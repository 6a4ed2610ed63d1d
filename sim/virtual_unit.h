#pragma once
// VirtualUnit: the unit's side of the serial command protocol, independent of
// any transport. Bytes the client sent go in through Feed(); the unit's answer
// bytes collect in an output queue that the caller drains. The unit's memory
// is plain data (UnitState) that tests may set up and inspect directly.
//
// Both dialects are parsed by their structure whatever the family, so a frame
// of the other dialect is consumed whole and then ignored: a Lumvik stays
// silent to `&` frames and a Navimotra to `*` frames. Unknown raw letters and
// stray bytes are skipped up to the next start byte (0x2A or 0x26); a frame
// left incomplete is dropped by DropPartialFrame() (the pty runner calls it
// after a quiet spell).
//
// Not thread-safe: one thread feeds it; PtyUnit guards it with a mutex.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/unit_state.h"

namespace lumvik::sim {

inline constexpr uint8_t kRawStart = 0x2A;  // '*'
inline constexpr uint8_t kHexStart = 0x26;  // '&'
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint32_t kMaxRawTransfer = 4096;

// ---- fault knobs -------------------------------------------------------

enum class FaultKind : uint8_t {
    None,
    // The command takes effect but nothing at all is answered. On `c` this is
    // a status request that goes unanswered.
    NoAnswer,
    // Raw dialect: the data bytes as usual, then NAK (0x15) instead of ACK;
    // the next status request `*c\0` answers `status` and 0x06.
    Nak,
    // Raw dialect: `ackByte` instead of ACK. On `c` this replaces the second
    // byte of the status answer (normally 0x06).
    WrongAck,
    // The last `count` bytes that would go on the wire are dropped (raw: the
    // acknowledgement first; hex: characters, two per value).
    ShortAnswer,
    // Answer data byte `offset` (raw: offset == data length hits the
    // acknowledgement; hex: the decoded value) is XOR-ed with `xorMask`.
    CorruptByte,
    // Hex dialect: the character at wire offset `offset` becomes 'G'.
    BadHexDigit,
    // `d` or `f`: acknowledged as usual, but the memory is left unchanged.
    WriteNotStored,
    // `d` or `f`: stored, but data byte `offset` of the frame is XOR-ed with
    // `xorMask` on its way into memory (a read-back verification fails).
    WriteByteWrong,
};

// One fault, applied to a command letter (`a`, `e`, `F`, ...; 0 = every
// command). occurrence 0 applies it every time; k applies it only to the k-th
// frame with that letter the unit hears, counted from the last SetFaults
// (1-based). Several rules may apply to one command. A fault changes only
// what is answered: a refused or unanswered `d` or `f` still writes, unless
// a Write... rule says otherwise.
struct FaultRule {
    char letter = 0;
    uint32_t occurrence = 0;
    FaultKind kind = FaultKind::None;
    uint8_t status = 0;        // Nak: status flags
    uint8_t ackByte = 0x9A;    // WrongAck
    uint32_t count = 1;        // ShortAnswer: bytes dropped
    uint32_t offset = 0;       // CorruptByte, BadHexDigit, WriteByteWrong
    uint8_t xorMask = 0xFF;    // CorruptByte, WriteByteWrong

    static FaultRule Nak(char letter, uint8_t status, uint32_t occurrence = 0);
    static FaultRule WrongAck(char letter, uint8_t ackByte, uint32_t occurrence = 0);
    static FaultRule NoAnswer(char letter, uint32_t occurrence = 0);
    static FaultRule Short(char letter, uint32_t bytesDropped, uint32_t occurrence = 0);
    static FaultRule Corrupt(char letter, uint32_t offset, uint8_t xorMask = 0xFF, uint32_t occurrence = 0);
    static FaultRule BadHex(char letter, uint32_t charOffset, uint32_t occurrence = 0);
    static FaultRule WriteNotStored(char letter, uint32_t occurrence = 0);
    static FaultRule WriteByteWrong(char letter, uint32_t offset, uint8_t xorMask = 0xFF, uint32_t occurrence = 0);
    // The status request `*c\0` goes unanswered.
    static FaultRule StatusUnanswered(uint32_t occurrence = 0);
    // The status answer's second byte is `value` instead of 0x06.
    static FaultRule StatusSecondByte(uint8_t value, uint32_t occurrence = 0);
};

struct Faults {
    // The unit hears nothing: no command takes effect and nothing is answered.
    bool silent = false;
    std::vector<FaultRule> rules{};
    // After this many further answer bytes the unit is unplugged: the output
    // stops there and UnplugRequested() turns true (the pty runner then closes
    // the line). 0 unplugs at the next answer, before its first byte.
    std::optional<uint64_t> unplugAfterBytes{};
};

// ---- what the unit received ---------------------------------------------

enum class Dialect : uint8_t { Raw, Hex };

enum class Ignored : uint8_t {
    No,             // the unit heard and executed the command
    WrongDialect,   // a frame of the other family's dialect
    WrongSpeed,     // arrived at a line speed the unit does not listen at
    Silent,         // the silent fault was set
    Malformed,      // hex frame with bad digits or the wrong number of parameters, or an unknown hex letter
};

struct ReceivedCommand {
    Dialect dialect = Dialect::Raw;
    char letter = 0;
    // d and e: address and length (24-bit, as sent); E: the address;
    // f and g: the EEPROM size the size byte names (0x00 -> 256); C: the code.
    uint32_t address = 0;
    uint32_t length = 0;
    // Parameter bytes as received (hex: decoded), without the data of d and f.
    std::array<uint8_t, 8> params{};
    uint8_t paramCount = 0;
    uint32_t clientBaud = 0;  // the client's line speed when it arrived (0: unknown)
    Ignored ignored = Ignored::No;

    std::span<const uint8_t> Params() const { return {params.data(), paramCount}; }
};

// The lengths of the received frames with `letter`, in order (e.g. the chunks
// of a read: `e` frames of 4096, 4096, 1808).
std::vector<uint32_t> LengthsOf(std::span<const ReceivedCommand> log, char letter);
// The letters of the received frames, in order, as a string ("aga" ...).
std::string LettersOf(std::span<const ReceivedCommand> log, bool heardOnly = false);

// ---- the unit -----------------------------------------------------------

class VirtualUnit {
public:
    explicit VirtualUnit(UnitState state = MakeLumvik());

    void Feed(const uint8_t* data, std::size_t n);
    void Feed(std::span<const uint8_t> bytes) { Feed(bytes.data(), bytes.size()); }
    void Feed(std::string_view text) { Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

    // The client's current line speed, for a unit that listens only at its own
    // speed. 0 means unknown: the unit then hears everything.
    void SetClientBaud(uint32_t baud) { clientBaud_ = baud; }
    uint32_t ClientBaud() const { return clientBaud_; }

    // Forgets an incomplete frame (after a quiet line).
    void DropPartialFrame();
    // The unit loses power and gets it back (unplug and plug in): the partial
    // frame, unsent output, a fired unplug fault, the client speed, the
    // Navimotra's flash pointer and its speed return to their power-on values.
    // Memory, faults and the log stay.
    void PowerCycle();
    bool HasPartialFrame() const { return inPos_ < in_.size(); }

    // Answer bytes produced so far, in order; taking them empties the queue.
    std::vector<uint8_t> TakeOutput();
    // Swaps the queue with `into` after clearing `into` (no allocation once warm).
    void SwapOutput(std::vector<uint8_t>& into);
    bool HasOutput() const { return !out_.empty(); }

    UnitState& State() { return state_; }
    const UnitState& State() const { return state_; }

    // Replaces the faults and restarts the occurrence counters and the unplug budget.
    void SetFaults(Faults faults);
    const Faults& GetFaults() const { return faults_; }

    // True once an unplug fault fired; taking it clears it.
    bool UnplugRequested() const { return unplugRequested_; }
    bool TakeUnplugRequest();

    const std::vector<ReceivedCommand>& Log() const { return log_; }
    void ClearLog();
    uint64_t BytesReceived() const { return bytesReceived_; }
    uint64_t BytesSent() const { return bytesSent_; }
    // Bytes skipped while looking for a start byte.
    uint64_t BytesDiscarded() const { return bytesDiscarded_; }

private:
    enum class Parse { Done, NeedMore, Skip };
    Parse ParseRaw(std::size_t at, std::size_t& consumed);
    Parse ParseHex(std::size_t at, std::size_t& consumed);
    Ignored Hears(Dialect dialect) const;
    void ExecuteRaw(ReceivedCommand& cmd, const uint8_t* payload);
    void ExecuteHex(ReceivedCommand& cmd);
    void CollectRules(char letter);

    // Raw answers are built straight into out_ from answerStart_; hex answers
    // collect their values in values_ and are encoded by EndHexAnswer().
    void BeginAnswer() { answerStart_ = out_.size(); }
    void EndRawAnswer(bool withAck);
    void EndHexAnswer();
    void Emit();

    void ReadFlashInto(uint32_t address, uint32_t length);
    void WriteMemory(std::vector<uint8_t>& memory, uint32_t address, const uint8_t* data, uint32_t length);

    UnitState state_;
    Faults faults_;
    uint32_t clientBaud_ = 0;

    std::vector<uint8_t> in_;
    std::size_t inPos_ = 0;
    std::vector<uint8_t> out_;
    std::size_t answerStart_ = 0;
    std::vector<uint8_t> values_;

    std::array<uint32_t, 256> seen_{};
    std::vector<const FaultRule*> active_;
    uint8_t pendingStatus_ = 0;
    std::optional<uint64_t> unplugBudget_;
    bool unplugRequested_ = false;
    bool unplugged_ = false;

    std::vector<ReceivedCommand> log_;
    uint64_t bytesReceived_ = 0;
    uint64_t bytesSent_ = 0;
    uint64_t bytesDiscarded_ = 0;
};

}  // namespace lumvik::sim
