// Game-mode settings: the campaign tables, slot commits and time conversions, and the 60-byte settings record.
#include "tests/game/framework/RecordBits.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using SaveTest::Record;

namespace {

// Each test runs with no settings object left over from the one before. The constructor destroys
// the shared instance before the test body and the destructor does so after it, so the first
// GameModeSettings::instance() call in a test works on newly built settings. Options, slots and
// the current campaign all live in that one object, so without this a value set in one test would
// show up in the next.
class Settings : public ::testing::Test {
protected:
    Settings() { SaveTest::destroySettings(); }
    ~Settings() override { SaveTest::destroySettings(); }

    // Packs the shared settings into their bytes. Called first in a test, it gives the record of
    // an object fresh from its constructor.
    static std::vector<uint8_t> record()
    {
        return GameModeSettings::instance()->record();
    }
};

// A fresh settings object, written at once.
const std::vector<uint8_t> kFreshRecord = {
    0x00, 0xA6, 0xBF, 0xFF, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x28, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// One slot's fields as raw numbers, before they are packed. The defaults describe an empty slot:
// id 31 is no campaign, and automatic city management and difficulty 1 are what a fresh slot
// holds. The first and second values are positions in the campaign's list of playable nations, not
// nation numbers. Tests fill this with designated initializers, so the members must stay in the
// order those name them.
struct SlotBits {
    uint32_t id = 31, mode = 0, autoCity = 1, coop = 0, opt2 = 0, sandbox = 0, actionLimit = 0, actionsLeft = 0,
             turnLimit = 0, battleLimit = 0, turnLeft = 0, year = 0, playOn = 0, first = 0, second = 0,
             difficulty = 1;
};

// A settings record written field by field from the file's table.
std::vector<uint8_t> settingsRecord(const SlotBits (&slots)[6], uint32_t autoSave, uint32_t moveRange,
                                    uint32_t difficulty, uint32_t moveDisplay, uint32_t hintsOn, uint32_t shown,
                                    uint32_t marker = 666)
{
    // The layout is spelled out here independently of GameModeSettings, so the tests can also
    // write values that the settings would mend, such as difficulty 3 or a wrong marker.
    Record r(60);
    r(marker, 18);
    // A slot's bits are not contiguous: all six ids come first, then all six modes, then the rest
    // slot by slot. The marker's 18 bits and the ids' 30 fill exactly 6 bytes.
    for (const SlotBits& s : slots)
        r(s.id, 5);
    for (const SlotBits& s : slots)
        r(s.mode, 2);
    // These widths add up to 51 bits, so slot n's part starts at bit 60 + 51n and usually shares
    // its first and last bytes with its neighbours. They also set the largest values a slot can
    // hold: 7 actions, a turn limit of 255, a battle limit of 127 and year 511.
    for (const SlotBits& s : slots)
        r(s.autoCity, 1)(s.coop, 1)(s.opt2, 1)(s.sandbox, 1)(s.actionLimit, 3)(s.actionsLeft, 3)(s.turnLimit, 8)(
            s.battleLimit, 7)(s.turnLeft, 8)(s.year, 9)(s.playOn, 1)(s.first, 3)(s.second, 3)(s.difficulty, 2);
    // The options start at bit 366 and end before bit 398, well inside the record's 480 bits. The
    // hint flags take the last 25 of them.
    r(autoSave, 1)(moveRange, 1)(difficulty, 2)(moveDisplay, 2)(hintsOn, 1)(shown, 25);
    return r.bytes();
}

}  // namespace

TEST_F(Settings, CampaignNamesAndPlayableNationsFollowTheTables)
{
    // The position in both tables is the campaign id. Ids 29 to 31 have neither a name nor
    // nations; 31 is the id of an empty slot.
    const char* names[] = {
        "Assyria", "Babylon", "Velmo", "Macedonia", "Main", "LandofSaints", "Peace", "Persian",
        "SeaControll", "VictoryofDefeated", "UAssyria", "UBabylon", "UVelmo", "UPeace", "UMacedonia",
        "UPersian", "QAssyria", "QBabylon", "QVelmo", "QHitties", "QMacedonia", "UAssyriaFixed",
        "UBabylonFixed", "UVelmoFixed", "UHittitiesFixed", "UMacedoniansFixed", "UPersiansFixed", "test",
        "QBabylon", "", "", "",
    };
    // The order within a list matters as much as its contents, because a slot stores a position in
    // it. For campaign 4, position 3 is nation 3 and position 2 is nation 10; reordering the list
    // would change the nation of existing saves.
    const std::vector<int> nations[] = {
        {12}, {8}, {15}, {0}, {12, 8, 10, 3}, {12, 8, 10, 3}, {12, 10}, {10}, {10, 15}, {12}, {12, 10},
        {8, 15}, {15, 0}, {12, 10}, {15, 0}, {8, 10}, {12, 8}, {8, 10}, {12, 15}, {0, 3}, {0, 3}, {12},
        {8}, {15}, {3}, {0}, {10}, {15}, {8}, {}, {}, {},
    };
    for (int type = 0; type < 32; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(GameModeSettings::campaignName(type), names[type]);
        std::vector<int> list = {99};  // appended to, never replaced
        GameModeSettings::playableNations(type, list);
        std::vector<int> expected = {99};
        expected.insert(expected.end(), nations[type].begin(), nations[type].end());
        EXPECT_EQ(list, expected);
    }
    // An id below the table gives an empty name instead of reading in front of it.
    EXPECT_EQ(GameModeSettings::campaignName(-1), "");
}

TEST_F(Settings, EveryFieldStartsSet)
{
    // Placement new over garbage: every field must come from the constructor.
    alignas(GameModeSettings) unsigned char storage[sizeof(GameModeSettings)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* s = new (storage) GameModeSettings();
    EXPECT_EQ(s->year(), 0);
    EXPECT_EQ(s->firstHuman(), 0);
    EXPECT_EQ(s->secondHuman(), 0);
    // 99 is the value of kNoSlot: no slot is chosen until setCurrentSlot() is called.
    EXPECT_EQ(s->currentSlot(), 99);
    EXPECT_EQ(s->campaignId(), 31);
    EXPECT_EQ(s->moveDisplay(), 2);
    EXPECT_TRUE(s->isTurnTimerPaused());
    EXPECT_TRUE(s->isAutoCityManagement());
    EXPECT_FALSE(s->isPlayOn());
    EXPECT_FALSE(s->isSandboxMode());
    for (uint8_t slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(s->slot(slot), GameModeSettings::Slot{});
        EXPECT_EQ(s->slotDifficulty(slot), 1);
    }
    // The object lives in a local buffer, so its destructor has to be called by hand; delete would
    // try to free the stack memory.
    s->~GameModeSettings();
}

TEST_F(Settings, AFreshRecordIsTheKnownSixtyBytes)
{
    // Compared with literal bytes, so a changed default and a changed field position both show up
    // here, even if reading and writing still agree with each other.
    EXPECT_EQ(record(), kFreshRecord);
}

TEST_F(Settings, CommittingASlotKeepsTheTurnTimeInWholeSecondsWithinTheLimit)
{
    struct Case {
        uint16_t limit;
        float leftMs;
        uint16_t keptSeconds;
    };
    // Time left is kept in milliseconds while playing and in whole seconds in a slot. 1500 ms is
    // stored as 2 s, while exactly 200000 ms has to stay at 200 and not gain an extra second over
    // the limit.
    const Case cases[] = {
        {60, 59999.5f, 60},   // rounds up to a full minute...
        {200, 200000.0f, 200}, // ...never above the limit
        {200, 1500.0f, 2},
        {200, 0.0f, 0},        // an expired timer stays expired
        {200, -5000.0f, 0},    // and an overdrawn one does not wrap
        {0, 0.0f, 0},
    };
    GameModeSettings* s = GameModeSettings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftMs);
        s->setTurnTimeLimit(c.limit);
        s->setTurnTimeLeft(c.leftMs);
        s->setCurrentSlot(4);
        s->commitSlot();
        EXPECT_EQ(s->slot(4).record.turnTimeLeftSeconds, c.keptSeconds);
        // Spoils the running value, so that what is read after loadSlot() can only have come from
        // the slot.
        s->setTurnTimeLeft(-1);
        s->loadSlot(4, false);
        // Loading turns seconds back into milliseconds, so the part lost to rounding does not
        // return: 59999.5 ms comes back as 60000.
        EXPECT_EQ(s->turnTimeLeft(), float(c.keptSeconds) * 1000.0f);
    }
}

TEST_F(Settings, SlotsOutsideTheSixAreIgnored)
{
    GameModeSettings* s = GameModeSettings::instance();
    s->setCampaignId(3);
    s->setYear(12);
    // The two commits below rely on this: with no slot chosen they have nowhere to write. The load
    // and the clear then try 6, the first number past the end, and 200, far beyond it.
    ASSERT_EQ(s->currentSlot(), GameModeSettings::kNoSlot);
    s->commitSlot();
    s->commitSlotHeader();
    s->loadSlot(6, true);
    s->clearSlot(200);
    EXPECT_EQ(s->year(), 12);
    // The campaign id and year set above belong to the running game and reach the record only
    // through a commit, so the record must still equal that of an untouched object.
    EXPECT_EQ(record(), [] {
        GameModeSettings fresh;
        return fresh.record();
    }());
}

TEST_F(Settings, LateYearsStayAtTheLastYearASlotHolds)
{
    GameModeSettings* s = GameModeSettings::instance();
    s->setCurrentSlot(0);
    s->setYear(600);
    s->commitSlot();
    // The year has 9 bits in the record. Cut to that width, 600 would come back as 88, so it is
    // held at 511 instead.
    EXPECT_EQ(s->slot(0).record.year, 511);
}

TEST_F(Settings, StartingANewGameResetsTheCampaignButKeepsTheOptions)
{
    GameModeSettings* s = GameModeSettings::instance();
    s->setYear(40);
    s->setPlayOn(true);
    s->setCooperative(true);
    s->setMultiCampaignOption2(true);
    s->setTurnTimeLimit(60);
    s->setActionLimit(4);
    s->setCampaignId(5);
    // Both options are set away from their fresh values, autosave on and difficulty 0, so a reset
    // that went too far would be noticed below.
    s->setAutoSave(false);
    s->setDifficulty(2);
    s->startNewGame();
    EXPECT_EQ(s->year(), 0);
    EXPECT_FALSE(s->isPlayOn());
    EXPECT_FALSE(s->isCooperative());
    EXPECT_FALSE(s->multiCampaignOption2());
    EXPECT_FALSE(s->hasTurnTimer());
    EXPECT_EQ(s->turnTimeLeft(), 0);
    EXPECT_FALSE(s->hasActionLimit());
    EXPECT_EQ(s->actionsLeft(), 0);
    EXPECT_EQ(s->campaignId(), 31);
    EXPECT_FALSE(s->isAutoSave());
    EXPECT_EQ(s->difficultyLevel(), Difficulty::Hard);
}

TEST_F(Settings, EveryFieldReadsBackAtTheTopOfItsWidth)
{
    GameModeSettings* s = GameModeSettings::instance();
    // The numbers are the largest that 3, 7, 8 and 9 bits hold. Turn limit and time left are both
    // 255, because reading cuts a time left that is above its limit.
    const GameModeSettings::SlotRecord full{false, true, true, 7, 7, 255, 127, 255, 511, true, true};
    for (uint8_t slot = 0; slot < 6; ++slot) {
        GameModeSettings::Slot value;
        // Slots 0 and 1 get campaigns 4 and 5, slots 2 to 5 get 26 down to 23, which have one
        // nation each. That is why only the first two can use nation positions 3 and 2; the others
        // must use 0 or reading would mend them.
        value.campaignId = slot < 2 ? 4 + slot : 28 - slot;  // 4 and 5 have four playable nations
        value.campaignMode = 3;
        value.record = full;
        value.humans[0] = slot < 2 ? 3 : 0;
        value.humans[1] = slot < 2 ? 2 : 0;
        // 2 is the top valid difficulty. The field's two bits could hold 3, but reading turns that
        // into 1.
        value.difficulty = 2;
        s->setSlot(slot, value);
    }
    s->setAutoSave(false);
    s->setShowMoveRange(false);
    s->setDifficulty(2);
    s->setMoveDisplay(1);
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(false);
    // Both ends of the 25 flags and one in the middle, so a shifted or reversed set would not
    // compare equal.
    hints->setShownFlags(TutorialHintsManager::Flags().set(0).set(13).set(24));
    std::vector<uint8_t> bytes = record();
    std::vector<GameModeSettings::Slot> before;
    for (uint8_t slot = 0; slot < 6; ++slot)
        before.push_back(s->slot(slot));

    // The bytes and the slots were copied first; with the old object gone, whatever matches below
    // must have come through read().
    SaveTest::destroySettings();
    s = GameModeSettings::instance();
    ASSERT_TRUE(s->read(bytes));
    for (uint8_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(s->slot(slot), before[slot]) << "slot " << int(slot);
    EXPECT_FALSE(s->isAutoSave());
    EXPECT_FALSE(s->showMoveRange());
    EXPECT_EQ(s->difficultyLevel(), Difficulty::Hard);
    EXPECT_EQ(s->moveDisplay(), 1);
    EXPECT_FALSE(TutorialHintsManager::instance()->isEnabled());
    EXPECT_EQ(TutorialHintsManager::instance()->shownFlags(), TutorialHintsManager::Flags().set(0).set(13).set(24));
    // Writing again gives the same bytes, so nothing was mended or lost on the way in.
    EXPECT_EQ(record(), bytes);
    // Position 3 in campaign 4's list 12, 8, 10, 3 is nation 3, and position 2 is nation 10.
    EXPECT_EQ(s->slotHumanNation(0), 3);
    EXPECT_EQ(s->slotSecondHumanNation(0), 10);
}

TEST_F(Settings, ARecordWithoutTheMarkerOnlyEmptiesTheSlotsAndTheHints)
{
    GameModeSettings* s = GameModeSettings::instance();
    GameModeSettings::Slot used;
    used.campaignId = 6;
    used.campaignMode = 2;
    s->setSlot(2, used);
    s->setAutoSave(false);
    s->setMoveDisplay(0);
    TutorialHintsManager::instance()->setEnabled(false);
    TutorialHintsManager::instance()->setShownFlags(TutorialHintsManager::Flags().set(3));

    SlotBits slots[6];
    slots[0].id = 2;
    // Marker 665 instead of 666. The record's options differ from the ones set above, and its
    // hints are switched off with all 25 shown, so anything wrongly taken from it is visible. The
    // read still reports success.
    ASSERT_TRUE(s->read(settingsRecord(slots, 1, 1, 2, 2, 0, 0x1FFFFFF, 665)));
    for (uint8_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(s->slotCampaignId(slot), 31);
    EXPECT_EQ(s->slotCampaignMode(2), 2);  // only the ids go
    EXPECT_FALSE(s->isAutoSave());
    EXPECT_EQ(s->moveDisplay(), 0);
    // The hints go back to their starting state: neither what was set above nor what the record
    // says survives.
    EXPECT_TRUE(TutorialHintsManager::instance()->isEnabled());
    EXPECT_TRUE(TutorialHintsManager::instance()->shownFlags().none());
}

TEST_F(Settings, DamagedSlotFieldsAreMendedSlotBySlot)
{
    SlotBits slots[6];
    slots[0] = {.id = 29, .mode = 1, .turnLimit = 60, .year = 4};     // no campaign 29: empty
    slots[1] = {.id = 30, .mode = 1};                                  // nor 30
    slots[2] = {.id = 0, .mode = 1, .first = 7, .second = 1};          // Assyria has one nation
    // Positions 3 and 2 are valid for campaign 4, so only the difficulty is mended and the rest of
    // the slot stays.
    slots[3] = {.id = 4, .mode = 3, .first = 3, .second = 2, .difficulty = 3};
    slots[4] = {.id = 8, .mode = 3, .turnLimit = 60, .turnLeft = 61};  // an older save's extra second
    slots[5] = {.id = 31};
    GameModeSettings* s = GameModeSettings::instance();
    TestSupport::LogCapture log;
    // The option difficulty and the move display are also 3 here, outside their valid values, and
    // fall back to Normal and 2.
    ASSERT_TRUE(s->read(settingsRecord(slots, 1, 1, 3, 3, 1, 0)));

    EXPECT_EQ(s->slot(0), GameModeSettings::Slot{});
    EXPECT_EQ(s->slot(1), GameModeSettings::Slot{});
    EXPECT_EQ(s->slotCampaignId(2), 0);
    EXPECT_EQ(s->slot(2).humans[0], 0);
    EXPECT_EQ(s->slot(2).humans[1], 0);
    // Position 0 is the only one Assyria has, and it leads to nation 12.
    EXPECT_EQ(s->slotHumanNation(2), 12);
    EXPECT_EQ(s->slot(3).humans[0], 3);
    EXPECT_EQ(s->slot(3).humans[1], 2);
    EXPECT_EQ(s->slotDifficulty(3), 1);
    EXPECT_EQ(s->slot(4).record.turnTimeLeftSeconds, 60);
    EXPECT_EQ(s->slotCampaignId(5), 31);
    EXPECT_EQ(s->difficultyLevel(), Difficulty::Normal);
    EXPECT_EQ(s->moveDisplay(), 2);
    for (const char* said : {"slot 0", "slot 1", "slot 2", "slot 3"})
        EXPECT_NE(log.error.find(said), std::string::npos) << said;
    // Cutting 61 seconds to the limit of 60 is done silently, unlike the mended slots above, which
    // are each named in the error log.
    EXPECT_EQ(log.error.find("slot 4"), std::string::npos);
}

TEST_F(Settings, AShortBufferIsRefusedUntouched)
{
    GameModeSettings* s = GameModeSettings::instance();
    s->setAutoSave(false);
    std::vector<uint8_t> bytes = record();
    // The fields end within the first 50 bytes, yet 59 are refused: the length asked for is the
    // whole record's.
    bytes.resize(59);
    EXPECT_FALSE(s->read(bytes));
    EXPECT_FALSE(s->isAutoSave());
}

TEST_F(Settings, TheRecordsOfTwoCopiesMergeFieldByFieldWhatEachChanged)
{
    // Both read a record with every slot empty; this copy then saved in slot 1, chose Hard and read
    // hint 3, while the other saved in slot 2, turned the autosave off and read hint 4.
    auto hint = [](unsigned topic) { return 1u << (24 - topic); };
    const SlotBits empty[6];
    const std::vector<uint8_t> base = settingsRecord(empty, 1, 1, 0, 2, 1, 0);
    SlotBits mineSlots[6], theirSlots[6], mergedSlots[6];
    mineSlots[1] = mergedSlots[1] = {.id = 0, .mode = 1, .year = 11, .difficulty = 2};
    theirSlots[2] = mergedSlots[2] = {.id = 9, .mode = 1, .year = 13};
    const std::vector<uint8_t> mine = settingsRecord(mineSlots, 1, 1, 2, 2, 1, hint(3));
    const std::vector<uint8_t> theirs = settingsRecord(theirSlots, 0, 1, 0, 2, 1, hint(4));
    // A three-way merge: a field that differs between base and mine is taken from mine, any other
    // from theirs. Hints are merged flag by flag, which is why hints 3 and 4 both survive although
    // they share one 25-bit field.
    const GameModeSettings::Merge both = GameModeSettings::mergeRecords(base, mine, theirs);
    EXPECT_EQ(both.written, settingsRecord(mergedSlots, 0, 1, 2, 2, 1, hint(3) | hint(4)));
    // This copy holds the same with its own autosave, which it did not change; until the file has
    // what it changed (slot 1, Hard, hint 3), those stay as it last read them.
    EXPECT_EQ(both.held, settingsRecord(mergedSlots, 1, 1, 2, 2, 1, hint(3) | hint(4)));
    EXPECT_EQ(both.pending, settingsRecord(theirSlots, 1, 1, 0, 2, 1, hint(4)));
    // Nothing changed here: the file as it is.
    EXPECT_EQ(GameModeSettings::mergeRecords(base, base, theirs).written, theirs);
    // From there, this copy empties slot 1 and shows every hint again while the other saves in slot 3.
    const std::vector<uint8_t> merged = settingsRecord(mergedSlots, 0, 1, 2, 2, 1, hint(3) | hint(4));
    // The earlier merge is now the base. An emptied slot and a cleared hint count as changes just
    // like new ones, so slot 1 stays empty and the hints stay cleared although the other record
    // still has them, while its new slot 3 comes in.
    SlotBits emptied[6], added[6], after[6];
    emptied[2] = added[2] = after[2] = theirSlots[2];
    added[1] = mineSlots[1];
    added[3] = after[3] = {.id = 4, .mode = 1, .year = 2};
    EXPECT_EQ(GameModeSettings::mergeRecords(merged, settingsRecord(emptied, 0, 1, 2, 2, 1, 0),
                                             settingsRecord(added, 0, 1, 2, 2, 1, hint(3) | hint(4)))
                  .written,
              settingsRecord(after, 0, 1, 2, 2, 1, 0));

    // Taken in, the other's slots and hints show, this copy's options stay.
    GameModeSettings* s = GameModeSettings::instance();
    // The other record holds difficulty 0 and autosave off, so both option checks below would fail
    // if readSlotsAndHints() took more than its slots and hints.
    s->setDifficulty(2);
    ASSERT_TRUE(s->readSlotsAndHints(theirs));
    EXPECT_EQ(s->slotCampaignId(2), 9);
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(4));
    EXPECT_EQ(s->difficultyLevel(), Difficulty::Hard);
    EXPECT_TRUE(s->isAutoSave());
}

TEST_F(Settings, ASlotPutIntoARecordIsWhatTheRecordOfThatSlotHolds)
{
    // Every slot at the top of its fields' widths, put in turn into a record of all ones and into
    // one of all zeros: only that slot's bits change, to what the settings write for it.
    GameModeSettings* s = GameModeSettings::instance();
    // Nation position 7 fills its 3 bits but lies past campaign 28's single nation. read() would
    // mend it to 0; this test never calls it, so the full width can be used.
    GameModeSettings::Slot full;
    full.campaignId = 28;
    full.campaignMode = 3;
    full.record = {false, true, true, 7, 7, 255, 127, 255, 511, true, true};
    full.humans[0] = 7;
    full.humans[1] = 7;
    full.difficulty = 2;
    const std::vector<uint8_t> fresh = record();
    for (uint8_t slot = 0; slot < 6; ++slot) {
        s->setSlot(slot, full);
        const std::vector<uint8_t> expected = record();
        // Emptied again before the next round, so each expected record has just one full slot.
        s->setSlot(slot, GameModeSettings::Slot{});
        std::vector<uint8_t> put = fresh;
        GameModeSettings::putSlotInRecord(put, slot, full);
        EXPECT_EQ(put, expected) << "slot " << int(slot);
        // Back to the empty slot, the fresh record again.
        GameModeSettings::putSlotInRecord(put, slot, GameModeSettings::Slot{});
        EXPECT_EQ(put, fresh) << "slot " << int(slot);
    }
    // Over all ones, clearing a slot must write zeros too, not just add bits. Slot 2's 51-bit part
    // starts at bit 162, inside byte 20, so slots 1 and 3 share bytes with it; they must still
    // read as all ones, giving id 31 and year 511.
    std::vector<uint8_t> ones(60, 0xFF);
    GameModeSettings::putSlotInRecord(ones, 2, GameModeSettings::Slot{});
    EXPECT_EQ(GameModeSettings::slotInRecord(ones, 2), GameModeSettings::Slot{});
    EXPECT_EQ(GameModeSettings::slotInRecord(ones, 1).campaignId, 31);
    EXPECT_EQ(GameModeSettings::slotInRecord(ones, 3).record.year, 511);
    // A short record and a slot beyond the six are left as they are.
    std::vector<uint8_t> shortRecord(59, 0);
    GameModeSettings::putSlotInRecord(shortRecord, 0, full);
    EXPECT_EQ(shortRecord, std::vector<uint8_t>(59, 0));
    std::vector<uint8_t> kept = fresh;
    // 6 is the first slot number past the end. By the layout its 51 bits would begin at bit 366,
    // right over the options.
    GameModeSettings::putSlotInRecord(kept, 6, full);
    EXPECT_EQ(kept, fresh);
}
