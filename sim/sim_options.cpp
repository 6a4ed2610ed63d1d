/*
 * Turns the command line into a set of options and holds the usage text. One pass over the
 * arguments fills the options through two small tables that pair an option's name with the field
 * it sets, and the rules between options are checked only after that pass. The result starts out
 * as a usage error, so just the two paths that set another outcome count as success. A failure is
 * returned as a new result, which drops the options read so far.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <iterator>

#include "sim/fault_option.h"
#include "sim/unit_state.h"

namespace lumvik::sim {

namespace {

SimParseResult Usage(std::string error, bool showUsage = false)
{
    SimParseResult r;
    r.error = std::move(error);
    r.showUsage = showUsage;
    return r;
}

}  // namespace

SimParseResult ParseSimArguments(const std::vector<std::string>& args)
{
    SimParseResult result;
    SimOptions& o = result.options;
    // The options that take a value, and where it goes.
    const struct {
        const char* name;
        // The table is const, but the option it refers to is not, so the loop below can assign
        // through it.
        std::optional<std::string>& into;
    } valued[] = {{"--state", o.stateDir}, {"--init", o.initKind}, {"--from-dump", o.dumpFile}, {"--link", o.linkPath},
                 {"--port-file", o.portFile}};
    const struct {
        const char* name;
        bool& into;
    } flags[] = {{"--save-on-exit", o.saveOnExit}, {"--line-speed", o.lineSpeed}, {"--trace", o.trace},
                 {"--until-eof", o.untilEof}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help ends the parse at once: an error in an earlier argument has already been returned
        // by then, and later arguments are not looked at. In "--state --help" the second word is
        // the value of --state and never gets here.
        if (a == "--help" || a == "-h") {
            result.outcome = SimParseResult::Outcome::Help;
            return result;
        }
        bool taken = false;
        for (const auto& f : flags)
            if (a == f.name)
                taken = f.into = true;
        // --fault is not in the table because it adds to a list instead of setting one field, but
        // it needs a value just the same.
        const bool needsValue = a == "--fault" || std::any_of(std::begin(valued), std::end(valued),
                                                              [&](const auto& v) { return a == v.name; });
        // Checked before the index moves, so both uses of args[++i] below stay inside the vector.
        if (needsValue && i + 1 >= args.size())
            return Usage(a + " needs a value");
        for (const auto& v : valued)
            if (a == v.name) {
                // The next argument is taken as it is, even with leading dashes, and a repeated
                // option keeps its last value. The reference to the option's name does not move
                // with the index, so the later comparisons still hold.
                v.into = args[++i];
                taken = true;
            }
        if (a == "--fault") {
            const std::string& fault = args[++i];
            std::string error;
            if (!AddFaultOption(fault, o.faults, error))
                return Usage("--fault " + fault + ": " + error);
            taken = true;
        }
        if (!taken)
            return Usage("unknown option " + a, true);
    }
    // Checked after the loop so that the order of the options does not matter.
    if (o.saveOnExit && !o.stateDir)
        return Usage("--save-on-exit needs --state DIR");
    // --save-on-exit therefore cannot go with --from-dump: without --state the check above refuses
    // it, and with --state this one does.
    if (o.dumpFile && (o.initKind || o.stateDir))
        return Usage("--from-dump goes with neither --init nor --state");
    result.outcome = SimParseResult::Outcome::Run;
    return result;
}

void PrintSimUsage(FILE* to)
{
    // This text is itself the format string, so a percent sign added to it has to be doubled.
    std::fprintf(to,
        "Usage: lumvik-sim [options]\n"
        "Plays a Lumvik or Navimotra unit behind a pseudo-terminal. The first line\n"
        "on standard output is the serial port path for the client to open.\n"
        "\n"
        "  --init KIND      start from a fresh sample unit (default lumvik-32mbit).\n"
        "                   With --state, the sample is written to DIR at once.\n"
        "  --state DIR      load the unit from DIR: unit.txt, ident.bin, flash.bin,\n"
        "                   eeprom.bin, id.bin (with --init: create them there)\n"
        "  --from-dump FILE play the unit a service dump (.LumvikEEFlash) holds\n"
        "  --save-on-exit   write the unit back to DIR when the program ends\n"
        "  --line-speed     pace answers like a real line at the client's speed\n"
        "  --link PATH      also make PATH a symbolic link to the port (removed at exit)\n"
        "  --port-file FILE write the port's path to FILE once the port is ready; the\n"
        "                   file appears whole, never empty (removed at exit)\n"
        "  --trace          print every command the unit receives on standard error\n"
        "  --until-eof      also end when standard input reaches end of file\n"
        "  --fault FAULT    inject a fault; repeat the option for several. FAULT is\n"
        "                     silent                 the unit hears nothing at all\n"
        "                     unplug-after=BYTES     unplug after BYTES more answer bytes\n"
        "                     KIND:CMD[:N]           a fault on the frames with command\n"
        "                                            letter CMD (any: every command), on\n"
        "                                            the N-th one only, or on every one\n"
        "                   KIND is one of\n"
        "                     silent                 no answer (the command takes effect)\n"
        "                     nak[=FLAGS]            NAK with status FLAGS (default 0x01)\n"
        "                     wrong-ack[=BYTE]       BYTE instead of ACK (default 0x9A)\n"
        "                     short[=COUNT]          the last COUNT answer bytes dropped\n"
        "                                            (default 1)\n"
        "                     corrupt[=OFFSET]       answer data byte OFFSET inverted\n"
        "                                            (default 0)\n"
        "                     bad-hex[=OFFSET]       hex answer character OFFSET made 'G'\n"
        "                     no-stick               d or f: acknowledged, not stored\n"
        "                     write-wrong[=OFFSET]   d or f: data byte OFFSET stored\n"
        "                                            inverted\n"
        "                   Numbers are decimal or 0x-hexadecimal. For example\n"
        "                   --fault nak=0x10:d:1 refuses the first flash program\n"
        "                   command, --fault silent:a leaves identification unanswered.\n"
        "  --help           print this text\n"
        "\n"
        "Sample kinds:");
    // The kinds come from SampleKinds, so a new sample listed there shows up here without a change
    // to the text.
    for (const std::string& k : SampleKinds())
        std::fprintf(to, " %s", k.c_str());
    std::fprintf(to, "\nEnds on SIGINT, SIGTERM or SIGHUP.\n");
}

}  // namespace lumvik::sim
