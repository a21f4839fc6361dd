#pragma once
// The search for the matings that can give one colour (the Genetics
// window's Find Colour) as the work of one job beside the windows' thread:
// the mating candidates read from the register on a connection of the
// job's own, the pairs walked (findColourMatings), and the result list's
// lines made and put in the list's order, so that the window only shows
// them. Nothing is written.
//
//   ColourSearch search{...};           // taken on the windows' thread
//   ColourSearchProgress progress;      // read there while the work runs
//   StartJob(..., [&](JobControl& job) { found = runColourSearch(search, progress, job.stopFlag()); }, ...);

#include "genetics/Definition.h"
#include "genetics/TestMate.h"

#include <QString>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::genetics {

// One line of the Breed Colour result list.
struct ColourLine {
    QString sire, dam, code;
    double percent = 0;
};

// The lines of the matings found, and the candidates they name.
struct ColourList {
    std::vector<ColourLine> lines;
    // Indexes of the sires and of the dams some line names, ascending.
    std::vector<int> sires, dams;
};

// What the search works on, taken from the window as it starts.
struct ColourSearch {
    QString file;  // the register
    Definition definition;
    int colour = 0;  // index of the colour in the definition
    QString breed;   // the breed box's text: empty for every breed
    // The numbers of the window's sire and dam lists, in the lists' order.
    std::vector<long> sireNumbers, damNumbers;
    // How the lines are made and ordered (Colours Only, the colour's own
    // code, the list's sort column and direction).
    bool coloursOnly = true;
    QString colourCode;
    int sortColumn = 0;
    bool ascending = true;
};

enum class ColourSearchStage { Reading, Walking, Listing };

// How far the search is: written by the work, read on the windows' thread.
struct ColourSearchProgress {
    std::atomic<int> stage{int(ColourSearchStage::Reading)};
    std::atomic<long> read{0};     // animals of the lists read
    std::atomic<long> toRead{0};   // animals in the lists
    std::atomic<long> pairsDone{0};
    std::atomic<long> listed{0};   // matings made into lines
};

struct ColourSearchResult {
    std::vector<MatingCandidate> sires, dams;
    std::vector<ColourMating> matings;
    ColourList list;
    std::vector<int> order;  // the lines' order in the list
    // Genes rows that name no gene of the definition: (animal, message), to
    // be told on the windows' thread.
    std::vector<std::pair<long, QString>> unknownGenes;
};

// The mating candidates of the window's lists.
struct MatingCandidates {
    std::vector<MatingCandidate> sires, dams;
};

// The candidates among the numbers of each list (in their order): each
// animal still there, unarchived, of `breed` when one is given (letter case
// of A to Z ignored) and with at least one gene of the definition stored.
// Looks at `stop` before each animal; once it is set the result is empty.
// `read` counts the animals looked at. Genes rows that name no gene of the
// definition are added to `unknownGenes` as (animal, message).
MatingCandidates readMatingCandidates(db::Database& db, const Definition& d, const std::vector<long>& sireNumbers,
                                      const std::vector<long>& damNumbers, const QString& breed,
                                      const std::atomic<bool>& stop, std::atomic<long>& read,
                                      std::vector<std::pair<long, QString>>& unknownGenes);

// The lines of the matings found: one per offspring genotype, or with
// `coloursOnly` one per pair (the rows of one pair added up, shown with
// `colourCode`). `listed` (when given) counts the matings made into lines;
// once `stop` (when given) is set the result is empty.
ColourList colourList(const Definition& d, const std::vector<ColourMating>& matings,
                      const std::vector<MatingCandidate>& sires, const std::vector<MatingCandidate>& dams,
                      bool coloursOnly, const QString& colourCode, std::atomic<long>* listed = nullptr,
                      const std::atomic<bool>* stop = nullptr);

// The order of the lines in the list sorted on `column` (0 sire, 1 dam,
// 2 code: text ignoring letter case; 3 the percent as shown, equal ones by
// sire), lines that compare equal kept in their order. Empty once `stop`
// (when given) is set.
std::vector<int> colourLineOrder(const std::vector<ColourLine>& lines, int column, bool ascending,
                                 const std::atomic<bool>* stop = nullptr);

// The whole search. Once `stop` is set it returns what it has, which the
// caller drops.
ColourSearchResult runColourSearch(const ColourSearch& search, ColourSearchProgress& progress,
                                   const std::atomic<bool>& stop);

// Called beside the windows' thread as the search comes to each animal it
// reads (step: the animal's place in the lists), to the walk and to the
// listing (step 0), with the search's stop: a test's way in at a fixed point
// of the work, which it may hold there. Set it while no search runs; an
// empty function takes it away.
using ColourSearchHook = std::function<void(ColourSearchStage stage, long step, const std::atomic<bool>& stop)>;
void setColourSearchHook(ColourSearchHook hook);

}  // namespace vantor::genetics
