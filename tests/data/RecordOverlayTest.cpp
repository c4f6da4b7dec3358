// The client-side copy's changes: the overlay that maps records to store rows and inserted records
// (checked against a plain list), and the row query's editing, inserting and deleting on top of
// it, before, during and after a fetch.
#include "data/store/RecordOverlay.h"
#include "tests/support/DataTestSupport.h"

#include <random>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

// The overlay's records as a plain list, the way the overlay must see them: store rows taken in
// go at the end, inserted records where they were put.
struct PlainRecords {
    std::vector<RecordId> ids;
    std::int64_t storeRows = 0;
    void Take(std::int64_t rows)
    {
        for (; storeRows < rows; ++storeRows)
            ids.push_back(storeRows);
    }
};

void ExpectSame(const RecordOverlay& overlay, const PlainRecords& plain)
{
    ASSERT_EQ(overlay.Count(), static_cast<std::int64_t>(plain.ids.size()));
    for (std::size_t i = 0; i < plain.ids.size(); ++i)
        ASSERT_EQ(overlay.At(static_cast<std::int64_t>(i)), plain.ids[i]) << "position " << i;
}

} // namespace

TEST(RecordOverlay, MapsEveryPositionAsAPlainListWouldThroughAnyMixOfChanges)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        RecordOverlay overlay;
        PlainRecords plain;
        std::set<RecordId> inserted;
        for (int step = 0; step < 600; ++step) {
            const int what = static_cast<int>(random() % 10);
            const auto count = static_cast<std::int64_t>(plain.ids.size());
            if (what < 2) { // rows arrive, sometimes none
                const std::int64_t rows = plain.storeRows + static_cast<std::int64_t>(random() % 7);
                overlay.TakeStoreRows(rows);
                plain.Take(rows);
            } else if (what < 6) { // a record goes in anywhere, the end included
                const std::int64_t at = static_cast<std::int64_t>(random() % (count + 1));
                const RecordId id = overlay.Insert(at);
                EXPECT_TRUE(RecordOverlay::IsInserted(id));
                EXPECT_TRUE(inserted.insert(id).second) << "every new record is a record of its own";
                plain.ids.insert(plain.ids.begin() + at, id);
            } else if (count > 0) { // a record goes, anywhere
                const std::int64_t at = static_cast<std::int64_t>(random() % count);
                overlay.Remove(at);
                plain.ids.erase(plain.ids.begin() + at);
            }
            ExpectSame(overlay, plain);
            if (HasFatalFailure())
                return;
        }
        // Fewer rows than taken in already changes nothing.
        overlay.TakeStoreRows(plain.storeRows - 1);
        ExpectSame(overlay, plain);
    }
}

TEST(RecordOverlay, RowsArrivingLaterGoAfterARecordPutAtTheEndAndDeletedRowsStayDeleted)
{
    RecordOverlay overlay;
    overlay.TakeStoreRows(3);
    const RecordId mine = overlay.Insert(3); // at the end, while more rows are still to come
    overlay.Remove(2);                       // the last row fetched so far
    overlay.TakeStoreRows(5);
    ASSERT_EQ(overlay.Count(), 5);
    EXPECT_EQ(overlay.At(0), 0);
    EXPECT_EQ(overlay.At(1), 1);
    EXPECT_EQ(overlay.At(2), mine);
    EXPECT_EQ(overlay.At(3), 3);
    EXPECT_EQ(overlay.At(4), 4);
}

TEST(RecordOverlay, PiecesGrowWithTheChangesNotWithTheRows)
{
    RecordOverlay overlay;
    for (std::int64_t rows = 1000; rows <= 1000000; rows += 1000)
        overlay.TakeStoreRows(rows); // a fetch that reports a thousand times
    EXPECT_EQ(overlay.Pieces(), 1);
    EXPECT_EQ(overlay.At(999999), 999999);

    // A new record dropped again leaves the run whole.
    overlay.Insert(500000);
    EXPECT_EQ(overlay.Pieces(), 3);
    overlay.Remove(500000);
    EXPECT_EQ(overlay.Pieces(), 1);

    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t at = static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(overlay.Count()));
        if (i % 2)
            overlay.Remove(at);
        else
            overlay.Insert(at);
    }
    EXPECT_EQ(overlay.Count(), 1000000);
    EXPECT_LE(overlay.Pieces(), 1 + 2 * 1000);
}

TEST(RecordOverlay, EditedValuesFollowTheirRecordAndGoWithIt)
{
    RecordOverlay overlay;
    overlay.TakeStoreRows(4);
    overlay.SetEdited(overlay.At(2), 1, Variant::Text("two"));
    const RecordId added = overlay.Insert(0);
    overlay.SetEdited(added, 0, Variant::Text("new"));

    // Store row 2 is now at position 3, and still carries its value.
    ASSERT_EQ(overlay.At(3), 2);
    ASSERT_NE(overlay.Edited(2, 1), nullptr);
    EXPECT_EQ(*overlay.Edited(2, 1), Variant::Text("two"));
    EXPECT_EQ(overlay.Edited(2, 0), nullptr);
    EXPECT_EQ(overlay.Edited(3, 1), nullptr);

    overlay.Remove(3);
    overlay.Remove(0);
    EXPECT_EQ(overlay.Edited(2, 1), nullptr);
    EXPECT_EQ(overlay.Edited(added, 0), nullptr);
    EXPECT_FALSE(overlay.HasEdits());
    // The next new record is another record, with nothing in it.
    const RecordId next = overlay.Insert(0);
    EXPECT_NE(next, added);
    EXPECT_EQ(overlay.Edited(next, 0), nullptr);
}

TEST(RecordOverlay, PositionsOutsideTheRecordsAreRefused)
{
    RecordOverlay overlay;
    EXPECT_THROW(overlay.At(0), std::out_of_range);
    EXPECT_THROW(overlay.Remove(0), std::out_of_range);
    EXPECT_THROW(overlay.Insert(1), std::out_of_range);
    overlay.TakeStoreRows(2);
    EXPECT_THROW(overlay.At(-1), std::out_of_range);
    EXPECT_THROW(overlay.At(2), std::out_of_range);
    EXPECT_THROW(overlay.Insert(3), std::out_of_range);
    EXPECT_THROW(overlay.Remove(2), std::out_of_range);
    EXPECT_EQ(overlay.Count(), 2);
}

// ---- The row query's client-side copy ----------------------------------------------------------

namespace {

// Writes down what a data link hears, one line each.
class RecordingLink : public TDataLink {
public:
    void ActiveChanged() override { notes.push_back("active"); }
    void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) override
    {
        notes.push_back("appended " + std::to_string(oldCount) + ".." + std::to_string(newCount));
    }
    void DataSetChanged() override { notes.push_back("everything"); }
    void RecordInserted(std::int64_t row) override { notes.push_back("inserted " + std::to_string(row)); }
    void RecordDeleted(std::int64_t row) override { notes.push_back("deleted " + std::to_string(row)); }
    void RecordChanged(std::int64_t row) override { notes.push_back("changed " + std::to_string(row)); }
    void EditingChanged() override { notes.push_back("state"); }
    std::vector<std::string> Take() { return std::exchange(notes, {}); }
    std::vector<std::string> notes;
};

using Notes = std::vector<std::string>;

// A row query opened over a sample with all its rows in.
struct OpenCopy {
    explicit OpenCopy(std::int64_t tableRows) : written((WriteSample(dir / "db1.mdb", tableRows), true))
    {
        link.SetDataSource(dm.source);
        dm.query->Open();
        qs.queue.Pump();
        link.Take();
    }
    Variant At(std::int64_t row, int field) const { return dm.query->Cell(row, field); }
    TempDir dir;
    bool written; // before the connection opens at load
    QueueScope qs;
    DataModule dm;
    RecordingLink link;
};

} // namespace

TEST(ClientCopy, AnEditIsPendingUntilPostedAndCancelBringsTheRowBack)
{
    OpenCopy copy(3); // 27 records
    TADOQuery& q = *copy.dm.query;
    const Variant original = copy.At(4, 1);
    EXPECT_EQ(q.State(), dsBrowse);

    q.Edit(4);
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_EQ(q.EditingRecord(), 4);
    EXPECT_FALSE(q.Modified());
    q.SetCell(4, 1, Variant::Text("typed"));
    EXPECT_TRUE(q.Modified());
    EXPECT_EQ(copy.At(4, 1), Variant::Text("typed")); // shown while still pending
    q.Cancel();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(copy.At(4, 1), original);
    EXPECT_EQ(copy.link.Take(), (Notes{"state", "changed 4", "changed 4", "state"}));

    q.Edit(4);
    q.SetCell(4, 1, Variant::Text("kept"));
    q.Post();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.EditingRecord(), -1);
    EXPECT_EQ(copy.At(4, 1), Variant::Text("kept"));
    q.Cancel(); // nothing pending: nothing to undo
    EXPECT_EQ(copy.At(4, 1), Variant::Text("kept"));
    EXPECT_EQ(copy.link.Take(), (Notes{"state", "changed 4", "changed 4", "state"}));

    // Putting another record in edit finishes the first: posted when changed.
    q.Edit(5);
    q.SetCell(5, 0, Variant::Text("five"));
    q.Edit(6);
    EXPECT_EQ(q.EditingRecord(), 6);
    EXPECT_EQ(copy.At(5, 0), Variant::Text("five"));
    EXPECT_EQ(q.RecordCount(), 27);
}

TEST(ClientCopy, InsertAndDeleteMoveTheRecordsAfterThemAndOnlyThose)
{
    OpenCopy copy(3);
    TADOQuery& q = *copy.dm.query;
    const Variant row2 = copy.At(2, 0), row3 = copy.At(3, 0), last = copy.At(26, 30);

    q.InsertRecord(3);
    EXPECT_EQ(q.State(), dsInsert);
    EXPECT_EQ(q.EditingRecord(), 3);
    EXPECT_EQ(q.RecordCount(), 28);
    EXPECT_EQ(copy.At(2, 0), row2);
    EXPECT_EQ(copy.At(3, 0), Variant::Null()); // a new record starts out empty
    EXPECT_EQ(copy.At(4, 0), row3);
    EXPECT_EQ(copy.At(27, 30), last);
    EXPECT_EQ(copy.link.Take(), (Notes{"inserted 3", "state"}));

    // Left unchanged, the new record goes again.
    q.CheckBrowseMode();
    EXPECT_EQ(q.RecordCount(), 27);
    EXPECT_EQ(copy.At(3, 0), row3);
    EXPECT_EQ(copy.link.Take(), (Notes{"deleted 3", "state"}));

    // With something in it, it stays.
    q.InsertRecord(3);
    q.SetCell(3, 2, Variant::Text("new"));
    q.CheckBrowseMode();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.RecordCount(), 28);
    EXPECT_EQ(copy.At(3, 2), Variant::Text("new"));
    EXPECT_EQ(copy.At(3, 0), Variant::Null());

    // Deleting: a store row, then the posted new record; the rows after them move up.
    q.DeleteRecord(2);
    EXPECT_EQ(copy.At(2, 2), Variant::Text("new"));
    q.DeleteRecord(2);
    EXPECT_EQ(copy.At(2, 0), row3);
    EXPECT_EQ(q.RecordCount(), 26);
    EXPECT_EQ(copy.At(25, 30), last);

    // Deleting the record in edit drops its pending change with it; deleting the record being
    // inserted drops it as a cancel would.
    q.Edit(0);
    q.SetCell(0, 0, Variant::Text("pending"));
    q.DeleteRecord(0);
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.RecordCount(), 25);
    EXPECT_NE(copy.At(0, 0), Variant::Text("pending"));
    q.InsertRecord(25); // at the end
    q.DeleteRecord(25);
    EXPECT_EQ(q.RecordCount(), 25);
    EXPECT_EQ(q.State(), dsBrowse);

    // An unchanged new record where the next one goes is replaced by it; one above the place
    // given is dropped and the place counts the records as they are then.
    q.InsertRecord(1);
    const Variant atFive = copy.At(5, 0);
    q.InsertRecord(6); // record 6 of the copy without the dropped new one at 1
    EXPECT_EQ(q.EditingRecord(), 5);
    EXPECT_EQ(copy.At(4, 0), atFive);
    EXPECT_EQ(q.RecordCount(), 26);
}

TEST(ClientCopy, ChangesAreRefusedWhenClosedReadOnlyOrOutOfRange)
{
    OpenCopy copy(2); // 8 records
    TADOQuery& q = *copy.dm.query;
    EXPECT_THROW(q.InsertRecord(9), EDatabaseError);
    EXPECT_THROW(q.InsertRecord(-1), EDatabaseError);
    EXPECT_THROW(q.DeleteRecord(8), EDatabaseError);
    EXPECT_THROW(q.Edit(-1), EDatabaseError);
    EXPECT_EQ(q.RecordCount(), 8);
    EXPECT_EQ(q.State(), dsBrowse);

    q.Close();
    EXPECT_EQ(q.State(), dsInactive);
    EXPECT_THROW(q.InsertRecord(0), EDatabaseError);
    EXPECT_THROW(q.DeleteRecord(0), EDatabaseError);
    EXPECT_THROW(q.Edit(0), EDatabaseError);

    q.SetProperty("LockType", IdentValue("ltReadOnly"));
    q.Open();
    EXPECT_FALSE(q.CanInsertDelete());
    EXPECT_THROW(q.InsertRecord(0), EDatabaseError);
    EXPECT_THROW(q.DeleteRecord(0), EDatabaseError);
    EXPECT_THROW(q.Edit(0), EDatabaseError);
    EXPECT_EQ(q.RecordCount(), 8);
}

TEST(ClientCopy, RecordsChangedDuringTheFetchStayPutWhileTheRestArrivesAtTheEnd)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 60); // 216,000 rows: still arriving after the first notification
    QueueScope qs;
    DataModule dm;
    RecordingLink link;
    link.SetDataSource(dm.source);
    TADOQuery& q = *dm.query;
    q.SetExecuteOptions({eoAsyncFetchNonBlocking});
    q.Open();
    ASSERT_TRUE(qs.PumpUntil([&] { return q.RecordCount() > 2; }));
    const std::int64_t shown = q.RecordCount();
    ASSERT_LT(shown, 216000) << "the fetch ended before the first rows were shown";

    const Variant second = q.Cell(1, 0);
    const Variant lastShown = q.Cell(shown - 1, 3);
    q.DeleteRecord(0);
    q.Edit(0);
    q.SetCell(0, 3, Variant::Text("edited"));
    q.InsertRecord(q.RecordCount()); // appended at the end while rows still arrive
    q.SetCell(shown - 1, 3, Variant::Text("appended"));
    q.Post();
    const std::int64_t appendedAt = shown - 1;
    link.Take();

    ASSERT_TRUE(qs.PumpUntil([&] { return !q.Fetching() && q.RecordCount() == 216000; }));
    qs.queue.Pump();
    EXPECT_EQ(q.RecordCount(), 216000); // one deleted, one added
    EXPECT_EQ(q.Cell(0, 3), Variant::Text("edited"));
    EXPECT_EQ(q.Cell(0, 0), second);
    EXPECT_EQ(q.Cell(appendedAt - 1, 3), lastShown);
    EXPECT_EQ(q.Cell(appendedAt, 3), Variant::Text("appended"));
    // Every other record is the store row it was, checked against an untouched copy: before the
    // appended record the rows shown then (less the deleted first), after it those that came later.
    DataModule reference;
    reference.query->Open();
    qs.queue.Pump();
    ASSERT_EQ(reference.query->RecordCount(), 216000);
    const std::int64_t positions[] = {1, appendedAt - 1, appendedAt + 1, appendedAt + 2, 215999};
    for (std::int64_t p : positions) {
        const std::int64_t storeRow = p < appendedAt ? p + 1 : p;
        for (int f = 0; f < q.FieldCount(); ++f)
            ASSERT_EQ(q.Cell(p, f), reference.query->Cell(storeRow, f)) << "record " << p << " field " << f;
    }
    // The links heard of the new rows only as rows after every record there was.
    std::int64_t expectedFrom = shown; // shown - 1 deleted + 1 appended
    for (const std::string& note : link.notes) {
        ASSERT_EQ(note.rfind("appended ", 0), 0u) << note;
        EXPECT_EQ(note.substr(9, note.find("..") - 9), std::to_string(expectedFrom));
        expectedFrom = std::stoll(note.substr(note.find("..") + 2));
    }
    EXPECT_EQ(expectedFrom, 216000);
}

TEST(ClientCopy, CloseDropsEveryChangeAndTheRecordInEdit)
{
    OpenCopy copy(3);
    TADOQuery& q = *copy.dm.query;
    std::vector<Variant> before;
    for (std::int64_t r = 0; r < 27; ++r)
        before.push_back(copy.At(r, 0));
    q.SetCell(0, 0, Variant::Text("posted"));
    q.DeleteRecord(5);
    q.InsertRecord(2);
    q.SetCell(2, 0, Variant::Text("new"));
    q.Post();
    q.Edit(7);
    q.SetCell(7, 0, Variant::Text("pending"));

    q.Close();
    EXPECT_EQ(q.State(), dsInactive);
    EXPECT_FALSE(q.Modified());
    q.Open();
    copy.qs.queue.Pump();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.EditingRecord(), -1);
    ASSERT_EQ(q.RecordCount(), 27);
    for (std::int64_t r = 0; r < 27; ++r)
        EXPECT_EQ(copy.At(r, 0), before[static_cast<std::size_t>(r)]) << "row " << r;
}
