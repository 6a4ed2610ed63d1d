// The safety net around every write: a backup on disk before the first byte
// goes out, undo back to it (and undo of the undo), another unit's backup
// refused, a locked-out unit mended, a backup folder that cannot be written
// stopping the operation before any write, and a stop asked for before the
// write leaving the unit unchanged while one asked for during it does not cut
// the write short.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stop_token>

#include "core/backup_store.h"
#include "core/undo.h"
#include "tests/ops/ops_support.h"

namespace lumvik::ops_test {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder()
    {
        path = fs::temp_directory_path() /
               ("lumvik-safety-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// A unit on the in-process rig whose operations keep their backups in a
// folder of the test's own.
struct BackedUpUnit {
    explicit BackedUpUnit(const sim::UnitState& unit) : rig(unit) { ctx.backups = &store; }
    Folder folder;
    BackupStore store{folder.path / "backups"};
    InProcessRig rig;
    OperationContext ctx = rig.Context();
};

Outcome RunNamed(const std::string& name, const OperationContext& ctx)
{
    if (name == "repair")
        return RunRepair(ctx, {});
    if (name == "erase")
        return RunErase(ctx, {});
    if (name == "restore")
        return RunRestore(ctx);
    return RunUndo(ctx, {});
}

TEST(Safety, UndoGivesBackTheUnitAsItWasAndUndoOfTheUndoGivesBackTheChange)
{
    EnvGuard utc("TZ", "UTC");
    for (const std::string op : {"repair", "erase", "restore"}) {
        SCOPED_TRACE(op);
        const sim::UnitState before = UnitToChange();
        BackedUpUnit unit(before);
        auto& [folder, store, rig, ctx] = unit;
        rig.ui.answers = {true, true};

        ASSERT_EQ(RunNamed(op, ctx), Ending::Completed) << rig.ui.lines.join("\n").toStdString();
        const sim::UnitState changed = rig.State();
        ASSERT_FALSE(SameMemory(before, changed));
        const auto list = store.List();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(list[0].header.complete);
        EXPECT_EQ(list[0].header.operation, op);

        ASSERT_EQ(RunUndo(ctx, {}), Ending::Completed) << rig.ui.lines.join("\n").toStdString();
        EXPECT_TRUE(SameMemory(before, rig.State()));
        EXPECT_EQ(rig.ui.lines.last(), "Klart!");

        // The undo was backed up too: undoing it gives back the change.
        ASSERT_EQ(RunUndo(ctx, {}), Ending::Completed);
        EXPECT_TRUE(SameMemory(changed, rig.State()));
        EXPECT_EQ(store.List().size(), 3u);
    }
}

TEST(Safety, TheBackupIsOnDiskBeforeTheFirstWriteAndHoldsWhatItOverwrites)
{
    // Central European summer time: the operation's "now" is local time.
    EnvGuard zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const sim::UnitState before = UnitToChange();
    BackedUpUnit unit(before);
    auto& [folder, store, rig, ctx] = unit;
    // The first program command finds the backup stored and still pending.
    bool seenPending = false;
    rig.unit->OnCommand([&](char letter) {
        if (letter == 'd' && !seenPending)
            seenPending = store.List().size() == 1 && !store.List()[0].header.complete;
    });
    ASSERT_EQ(RunRepair(ctx, {}), Ending::Completed);
    EXPECT_TRUE(seenPending);

    std::string error;
    const auto backup = BackupStore::Load(store.List()[0].path, error);
    ASSERT_TRUE(backup) << error;
    // Stamped by the operation's clock: the rig's 2024-06-01 12:00 local is 10:00 UTC.
    EXPECT_EQ(backup->createdUtc, 1717236000);
    EXPECT_EQ(backup->eeprom, before.eeprom);
    EXPECT_TRUE(std::equal(backup->idBlock.begin(), backup->idBlock.end(), before.idBlock.begin()));
    ASSERT_EQ(backup->ranges.size(), 1u);
    EXPECT_EQ(backup->ranges[0].address, 0x1000u);
    EXPECT_TRUE(std::equal(backup->ranges[0].bytes.begin(), backup->ranges[0].bytes.end(),
                           before.flash.begin() + 0x1000));
}

TEST(Safety, AFullEraseKeepsNoTripRecords)
{
    BackedUpUnit unit(UnitToChange());
    auto& [folder, store, rig, ctx] = unit;
    rig.ui.answers = {true};
    ASSERT_EQ(RunErase(ctx, {true}), Ending::Completed);
    std::string error;
    const auto backup = BackupStore::Load(store.List()[0].path, error);
    ASSERT_TRUE(backup) << error;
    EXPECT_EQ(backup->operation, "erase-full");
    EXPECT_TRUE(backup->ranges.empty());
    EXPECT_EQ(backup->eeprom.size(), 128u);
}

TEST(Safety, AnotherUnitsBackupIsRefusedAndNothingIsWritten)
{
    Folder folder;
    BackupStore store(folder.path / "backups");
    sim::UnitState other = UnitToChange();
    other.idBlock[0] ^= 0x5A;
    {
        InProcessRig rig(other);
        OperationContext ctx = rig.Context();
        ctx.backups = &store;
        ASSERT_EQ(RunRepair(ctx, {}), Ending::Completed);
    }
    const fs::path otherBackup = store.List()[0].path;

    const sim::UnitState before = UnitToChange();
    InProcessRig rig(before);
    OperationContext ctx = rig.Context();
    ctx.backups = &store;
    EXPECT_EQ(RunUndo(ctx, {}), Ending::Stopped);  // no backup of this unit
    EXPECT_EQ(RunUndo(ctx, {otherBackup}), Ending::Stopped);
    EXPECT_TRUE(rig.ui.lines.last().startsWith("Säkerhetskopian gäller en annan enhet")) << rig.ui.lines.last().toStdString();
    EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
    EXPECT_TRUE(SameMemory(before, rig.State()));
}

TEST(Safety, AUnitLockedOutByADamagedEepromIsPutBackByUndo)
{
    const sim::UnitState before = UnitToChange();
    BackedUpUnit unit(before);
    auto& [folder, store, rig, ctx] = unit;
    ASSERT_EQ(RunRepair(ctx, {}), Ending::Completed);

    // One EEPROM byte damaged: the check bytes no longer agree and the unit
    // is no longer recognised.
    sim::UnitState damaged = rig.State();
    damaged.eeprom[40] ^= 0x10;
    rig.unit->WithUnit([&](sim::VirtualUnit& unit) { unit.State() = damaged; });
    EXPECT_EQ(RunRepair(ctx, {}), Ending::Stopped);
    EXPECT_EQ(rig.ui.lines.last(), "Kontrollbytena i enhetens EEPROM stämmer inte; enheten läses inte.");

    ASSERT_EQ(RunUndo(ctx, {store.List().back().path}), Ending::Completed)
        << rig.ui.lines.join("\n").toStdString();
    EXPECT_TRUE(SameMemory(before, rig.State()));
}

TEST(Safety, ABackupFolderThatCannotBeWrittenStopsBeforeAnyWrite)
{
    Folder folder;
    std::ofstream(folder.path / "a-file") << "x";
    BackupStore store(folder.path / "a-file" / "backups");
    for (const std::string op : {"repair", "erase", "restore"}) {
        SCOPED_TRACE(op);
        const sim::UnitState before = UnitToChange();
        InProcessRig rig(before);
        rig.ui.answers = {true, true};
        OperationContext ctx = rig.Context();
        ctx.backups = &store;
        EXPECT_EQ(RunNamed(op, ctx), Ending::Stopped);
        ASSERT_FALSE(rig.ui.errors.isEmpty());
        EXPECT_TRUE(rig.ui.errors.last().startsWith("Ingen säkerhetskopia kunde sparas")) << rig.ui.errors.last().toStdString();
        EXPECT_EQ(HeardLetters(*rig.unit).find_first_of("df"), std::string::npos);
        EXPECT_TRUE(SameMemory(before, rig.State()));
        EXPECT_FALSE(rig.device->isConnected());
    }
}

// A user interface with a button that undoes at once, as the window's.
struct UndoButtonUi : test::RecordingUi {
    bool OffersUndoButton() const override { return true; }
    bool OfferUndo(const QString& text) override
    {
        offers.push_back(text);
        return false;
    }
    QStringList offers;
};

// A write that fails once it has begun says at once that undo puts the unit
// back, after the failure's own line: on a terminal as an error naming the
// command, in the window as a log line naming the menu entry and an offer to
// undo now. Plain undo then puts the unit back.
TEST(Safety, AWriteThatStopsHalfWaySaysAtOnceThatUndoPutsTheUnitBack)
{
    EnvGuard utc("TZ", "UTC");
    using Run = Outcome (*)(const OperationContext&);
    struct Case {
        const char* name;
        Run run;
        std::vector<sim::FaultRule> faults;
        QString failureLine;
        QString operation;
    } cases[] = {
        {"repair: a flash program refused", [](const OperationContext& c) { return RunRepair(c, {}); },
         {sim::FaultRule::Nak('d', 0x10)}, "Kan ej programmera Flashminnet.", "reparationen"},
        {"erase: the EEPROM write not stored", [](const OperationContext& c) { return RunErase(c, {}); },
         {sim::FaultRule::Nak('f', 0x01), sim::FaultRule::WriteNotStored('f')}, "Kan ej programmera eeprom.",
         "raderingen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::UnitState before = UnitToChange();
        const QString notice = QStringLiteral("Skrivningen till enheten stannade halvvägs (%1 ").arg(c.operation);

        // A terminal: an error naming the command, nothing more in the report.
        BackedUpUnit unit(before);
        auto& [folder, store, rig, ctx] = unit;
        rig.ui.answers = {true};
        rig.unit->SetFaults(sim::Faults{false, c.faults, std::nullopt});
        EXPECT_EQ(c.run(ctx), Ending::Stopped);
        EXPECT_EQ(rig.ui.lines.last(), c.failureLine);
        ASSERT_EQ(rig.ui.errors.size(), 1) << rig.ui.errors.join("\n").toStdString();
        EXPECT_TRUE(rig.ui.errors[0].startsWith(notice)) << rig.ui.errors[0].toStdString();
        EXPECT_TRUE(rig.ui.errors[0].contains("\"lumvik-cli undo\" lägger tillbaka enheten som den var före " +
                                              c.operation))
            << rig.ui.errors[0].toStdString();
        rig.unit->SetFaults({});
        ASSERT_EQ(RunUndo(ctx, {}), Ending::Completed) << rig.ui.lines.join("\n").toStdString();
        EXPECT_TRUE(SameMemory(before, rig.State()));

        // The window: a log line naming the menu entry, and the offer.
        BackedUpUnit windowUnit(before);
        UndoButtonUi ui;
        ui.answers = {true};
        OperationContext windowCtx = windowUnit.ctx;
        OperationContext withButton{windowCtx.device, ui, windowCtx.catalogue, windowCtx.locale, windowCtx.clock};
        withButton.backups = windowCtx.backups;
        windowUnit.rig.unit->SetFaults(sim::Faults{false, c.faults, std::nullopt});
        EXPECT_EQ(c.run(withButton), Ending::Stopped);
        ASSERT_GE(ui.lines.size(), 2);
        EXPECT_EQ(ui.lines[ui.lines.size() - 2], c.failureLine);
        EXPECT_TRUE(ui.lines.last().startsWith(notice)) << ui.lines.last().toStdString();
        EXPECT_TRUE(ui.lines.last().contains("\"Arkiv > Ångra senaste ändringen…\" lägger tillbaka"))
            << ui.lines.last().toStdString();
        ASSERT_EQ(ui.offers.size(), 1);
        EXPECT_TRUE(ui.offers[0].startsWith(notice) && ui.offers[0].contains("Välj \"Ångra nu\""))
            << ui.offers[0].toStdString();
        EXPECT_TRUE(ui.errors.isEmpty());
    }

    // A write that ends well says nothing of the kind.
    BackedUpUnit unit(UnitToChange());
    ASSERT_EQ(RunRepair(unit.ctx, {}), Ending::Completed);
    EXPECT_TRUE(unit.rig.ui.errors.isEmpty());
}

TEST(Safety, AStopBeforeTheWriteLeavesTheUnitUnchangedAndOneDuringItIsNotObeyed)
{
    const sim::UnitState before = UnitToChange();
    sim::UnitState repaired;
    {
        InProcessRig twin(before);
        ASSERT_EQ(RunRepair(twin.Context(), {}), Ending::Completed);
        repaired = twin.State();
    }
    struct Case {
        const char* name;
        char stopAt;  // the command on which the stop is asked for
        bool completes;
    } cases[] = {{"while reading the log", 'e', false}, {"at the first program command", 'd', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InProcessRig rig(before);
        std::stop_source stop;
        OperationContext ctx = rig.Context();
        ctx.stop = stop.get_token();
        rig.unit->OnCommand([&](char letter) {
            if (letter == c.stopAt)
                stop.request_stop();
        });
        EXPECT_EQ(RunRepair(ctx, {}) == Ending::Completed, c.completes);
        EXPECT_TRUE(SameMemory(c.completes ? repaired : before, rig.State()));
        EXPECT_FALSE(rig.device->isConnected());
        const QList<bool> phases = c.completes ? QList<bool>{true, false} : QList<bool>{};
        EXPECT_EQ(rig.ui.writePhases, phases);
    }
}

}  // namespace
}  // namespace lumvik::ops_test
