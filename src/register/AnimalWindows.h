#pragma once
// The browse-bar buttons that open a window for the animal shown on the
// record panel: "&Award", "&Diary", "&Matings", "&Images", "&Genetics" and
// "&Litter" (offspring statistics). Each handler hands the animal over in
// the shared variables and shows the window through the window launcher;
// nothing is read back and the record panel is left as it was.
//
//   button       handler            window            hands over
//   CmdAward     CmdAwards_Click    FmAwards          CurrentStockNo, CurrentStockName
//   CmdDiary     CmdBreed_Click     FmBrNote          CurrentStockNo, CurrentStockName
//   CmdMatings   CmdMatings_Click   FmMatings         CurrentStockNo, CurrentStockName
//   CmdImages    CmdImages_Click    FmImages          CurrentStockNo, CurrentStockName
//   CmdGenes     CmdGenes_Click     FmStockGenetics   CurrentStockNo, CurrentStockName
//   CmdLitter    CmdLitter_Click    FmStats           StatsSireNo, StatsDamNo, CurrentStockName
//
// The first five make the main window busy while their window is open;
// the statistics window does not. Genetics opens only while genetics is on
// and its definitions are loaded (the loader is handed in: FmStock's
// Ensure_Genetics_Loaded). The statistics open only for an animal whose Sex
// is not Null: a male (Sex exactly MaleTerm) in StatsSireNo with StatsDamNo
// -1, any other sex the other way round; CurrentStockNo is left alone.

#include "register/RecordEdit.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace vantor::db {
class DataControl;
}

namespace vantor {
class RecordPanel;
}

namespace vantor::AnimalWindows {

// The animal the Stock control stands on; nullopt when it stands on none.
struct Animal {
    long number = 0;
    QString name;
    QVariant sex;
};
std::optional<Animal> Current_Animal(db::DataControl& stock);

// Loads the genetics definitions when needed; true when they are loaded.
using EnsureGeneticsLoadedFn = std::function<bool()>;

// Sets CurrentStockNo and CurrentStockName from the shown animal and shows
// `window` modally with the main window busy. False when no animal is shown.
bool Show_For_Current_Animal(const QString& window, RecordHost& host, db::DataControl& stock);

void CmdAwards_Click(RecordHost& host, db::DataControl& stock);
void CmdBreed_Click(RecordHost& host, db::DataControl& stock);
void CmdMatings_Click(RecordHost& host, db::DataControl& stock);
void CmdImages_Click(RecordHost& host, db::DataControl& stock);
// Nothing while app().GeneticsOn is false, or when `ensureLoaded` (when
// given) says the definitions could not be loaded.
void CmdGenes_Click(RecordHost& host, db::DataControl& stock, const EnsureGeneticsLoadedFn& ensureLoaded);
// Nothing for an animal whose Sex is Null.
void CmdLitter_Click(RecordHost& host, db::DataControl& stock);

// Binds "CmdBrowseRemove" (DeleteStock::CmdBrowseRemove_Click) and the six
// buttons above to the panel's commands, on vantor::data().Stock.
void Bind_Animal_Commands(RecordPanel& panel, RecordHost& host, EnsureGeneticsLoadedFn ensureLoaded);

}  // namespace vantor::AnimalWindows
