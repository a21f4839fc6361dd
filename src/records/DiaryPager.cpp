/*
 * Splits one animal's diary entries into pages of slots that fit the frame, and records where each
 * page began. setEntries resets the paging; showFirst, forward and backward set page_ and call
 * draw, which lays slots out from a first ordinal.
 */
#include "records/DiaryPager.h"

#include <algorithm>
#include <cmath>

namespace vantor::records {

DiaryPager::DiaryPager(int frameHeight, NotesHeight notesHeight)
    : frameHeight_(frameHeight), notesHeight_(std::move(notesHeight))
{
}

void DiaryPager::setEntries(std::vector<DiaryRow> ascending)
{
    entries_ = std::move(ascending);
    slots_.clear();
    pageStarts_.clear();
    page_ = 0;
}

const DiaryRow& DiaryPager::at(int ordinal) const
{
    // Latest first reverses the ascending list: with 10 entries, ordinal 1 reads index 9 and
    // ordinal 10 reads index 0.
    const int i = latestFirst_ ? count() - ordinal : ordinal - 1;
    return entries_.at(std::size_t(i));
}

void DiaryPager::showFirst()
{
    page_ = 0;
    pageStarts_.clear();
    slots_.clear();
    if (entries_.empty())
        return;
    draw(1);
}

void DiaryPager::forward()
{
    if (!canForward())
        return;
    const int next = slots_.back().ordinal + 1;
    ++page_;
    draw(next);
}

void DiaryPager::backward()
{
    if (!canBackward())
        return;
    --page_;
    // The start recorded when this page was first drawn is reused, so the page comes back
    // unchanged.
    draw(pageStarts_.at(std::size_t(page_)));
}

bool DiaryPager::canForward() const
{
    return !slots_.empty() && slots_.back().ordinal != count();
}

bool DiaryPager::canBackward() const
{
    return !slots_.empty() && slots_.front().ordinal != 1;
}

void DiaryPager::draw(int firstOrdinal)
{
    // Resizing drops the starts of later pages; going forward again computes them anew.
    pageStarts_.resize(std::size_t(page_) + 1);
    pageStarts_[std::size_t(page_)] = firstOrdinal;
    slots_.clear();
    int top = FirstTop;
    for (int ord = firstOrdinal; ord <= count() && int(slots_.size()) < Slots; ++ord) {
        const int height = notesHeight_(at(ord).notes) + SlotExtra;
        if (!slots_.empty()) {
            const Slot& prev = slots_.back();
            top = prev.top + prev.height + SlotGap;
            // The first slot skips this fit test, so a page always holds at least one entry even
            // when it overflows the frame.
            if (top + height > frameHeight_ - 15)
                break;
        }
        slots_.push_back({ord, top, height});
    }
}

int notesBoxHeight(double measuredHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 0;
    // nearbyint rounds halves to even under the default rounding mode: 2.5 lines give 2 and 3.5
    // give 4.
    long lines = long(std::nearbyint(measuredHeight / lineHeight));
    lines = std::clamp(lines, 1L, 5L);
    return int(lines) * lineHeight;
}

}  // namespace vantor::records
