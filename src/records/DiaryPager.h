#pragma once
// The pages of the diary window: an animal's entries, latest or oldest
// first, laid into 15 slots per page for as long as they fit in the frame.
//
// Slot 0 stands at 315 twips; each further slot 50 twips below the one
// before; a slot is 100 twips higher than its notes box, whose height the
// window measures (line height times lines, at most five lines). An entry
// fits while its slot ends no lower than the frame height less 15; a page
// always holds at least its first entry. Backward shows a page exactly as
// it was first drawn.

#include "records/RecordBooks.h"

#include <functional>
#include <vector>

namespace vantor::records {

class DiaryPager {
public:
    static constexpr int Slots = 15;
    static constexpr int FirstTop = 315;
    static constexpr int SlotGap = 50;
    static constexpr int SlotExtra = 100;

    struct Slot {
        int ordinal = 0;  // 1-based position in the current order
        int top = 0;      // twips in the frame
        int height = 0;   // twips: the notes box plus 100
    };

    // The notes box height (twips) for one entry's text.
    using NotesHeight = std::function<int(const QString& notes)>;

    DiaryPager(int frameHeight, NotesHeight notesHeight);

    // The animal's entries in ascending order (Date, then Unique).
    void setEntries(std::vector<DiaryRow> ascending);
    void setFrameHeight(int twips) { frameHeight_ = twips; }

    bool latestFirst() const { return latestFirst_; }
    void setLatestFirst(bool on) { latestFirst_ = on; }

    int count() const { return int(entries_.size()); }
    // The entry at a 1-based ordinal of the current order.
    const DiaryRow& at(int ordinal) const;

    // Page 0 in the current order (nothing when there are no entries).
    void showFirst();
    void forward();
    void backward();

    int pageNumber() const { return page_; }
    const std::vector<Slot>& pageSlots() const { return slots_; }
    bool canForward() const;
    bool canBackward() const;

private:
    void draw(int firstOrdinal);

    int frameHeight_;
    NotesHeight notesHeight_;
    std::vector<DiaryRow> entries_;
    bool latestFirst_ = true;
    int page_ = 0;
    std::vector<int> pageStarts_;  // first ordinal of each page drawn
    std::vector<Slot> slots_;
};

// Lines of a text measured at a wrap width, rounded halves to even, made
// into the notes box height: line height times the lines, 1 to 5 lines.
int notesBoxHeight(double measuredHeight, int lineHeight);

}  // namespace vantor::records
