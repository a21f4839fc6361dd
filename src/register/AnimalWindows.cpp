/*
 * Opens the record-book windows for the animal the Stock data control stands on. Current_Animal
 * reads Number, Name and Sex from the current row. Show_For_Current_Animal writes the number and
 * name into the shared AppState, then shows the named window modally while a Busy guard keeps the
 * host disabled. The click handlers only choose the window. Bind_Animal_Commands wires them to the
 * panel's command names.
 */
#include "register/AnimalWindows.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/DataControl.h"
#include "platform/db/Recordset.h"
#include "platform/ui/WindowLauncher.h"
#include "register/DeleteStock.h"
#include "register/RecordPanel.h"

namespace vantor::AnimalWindows {

namespace {

// Disables the host form for its lifetime; the destructor re-enables it even when ShowModal
// throws. It cannot be copied, so the form is re-enabled exactly once.
struct Busy {
    RecordHost& host;
    explicit Busy(RecordHost& h) : host(h) { host.Set_Form_Enabled(false); }
    ~Busy() { host.Set_Form_Enabled(true); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

}  // namespace

std::optional<Animal> Current_Animal(db::DataControl& stock)
{
    if (!stock.isOpen())
        return std::nullopt;
    db::Recordset& rs = stock.recordset();
    if (!rs.hasCurrent())
        return std::nullopt;
    Animal a;
    a.number = long(rs.field(QStringLiteral("Number")).toLongLong());
    const QVariant name = rs.field(QStringLiteral("Name"));
    // A Null name becomes an empty string. Sex stays a QVariant so that a Null sex can still be
    // told apart in CmdLitter_Click.
    a.name = name.isNull() ? QString() : name.toString();
    a.sex = rs.field(QStringLiteral("Sex"));
    return a;
}

bool Show_For_Current_Animal(const QString& window, RecordHost& host, db::DataControl& stock)
{
    const std::optional<Animal> animal = Current_Animal(stock);
    if (!animal)
        return false;
    // Set before the window opens, because the window gets the animal only through these shared
    // variables.
    AppState& a = app();
    a.CurrentStockNo = animal->number;
    a.CurrentStockName = animal->name;
    Busy busy(host);
    ui::ShowModal(window, host.Form());
    return true;
}

void CmdAwards_Click(RecordHost& host, db::DataControl& stock)
{
    Show_For_Current_Animal(QStringLiteral("FmAwards"), host, stock);
}

void CmdBreed_Click(RecordHost& host, db::DataControl& stock)
{
    Show_For_Current_Animal(QStringLiteral("FmBrNote"), host, stock);
}

void CmdMatings_Click(RecordHost& host, db::DataControl& stock)
{
    Show_For_Current_Animal(QStringLiteral("FmMatings"), host, stock);
}

void CmdImages_Click(RecordHost& host, db::DataControl& stock)
{
    Show_For_Current_Animal(QStringLiteral("FmImages"), host, stock);
}

void CmdGenes_Click(RecordHost& host, db::DataControl& stock, const EnsureGeneticsLoadedFn& ensureLoaded)
{
    if (!app().GeneticsOn)
        return;
    // A null loader skips this check; a loader that returns false keeps the window from opening.
    if (ensureLoaded && !ensureLoaded())
        return;
    Show_For_Current_Animal(QStringLiteral("FmStockGenetics"), host, stock);
}

void CmdLitter_Click(RecordHost& host, db::DataControl& stock)
{
    const std::optional<Animal> animal = Current_Animal(stock);
    if (!animal || animal->sex.isNull())
        return;
    AppState& a = app();
    // Exact comparison: any sex text other than MaleTerm goes in as the dam, and -1 marks the
    // parent that is not used.
    if (animal->sex.toString() == a.MaleTerm) {
        a.StatsSireNo = animal->number;
        a.StatsDamNo = -1;
    } else {
        a.StatsDamNo = animal->number;
        a.StatsSireNo = -1;
    }
    a.CurrentStockName = animal->name;
    // No Busy guard here, so the main window stays enabled while the statistics window is open.
    ui::ShowModal(QStringLiteral("FmStats"), host.Form());
}

void Bind_Animal_Commands(RecordPanel& panel, RecordHost& host, EnsureGeneticsLoadedFn ensureLoaded)
{
    RecordHost* h = &host;
    RecordPanel* p = &panel;
    // The lambdas hold raw pointers, so the host, the panel and data().Stock must outlive the
    // bound commands.
    db::DataControl* stock = &vantor::data().Stock;
    panel.Set_Command(QStringLiteral("CmdBrowseRemove"), [h, p, stock] {
        DeleteStock::CmdBrowseRemove_Click(*h, p->State(), p->Controls(), *stock);
    });
    panel.Set_Command(QStringLiteral("CmdAward"), [h, stock] { CmdAwards_Click(*h, *stock); });
    panel.Set_Command(QStringLiteral("CmdDiary"), [h, stock] { CmdBreed_Click(*h, *stock); });
    panel.Set_Command(QStringLiteral("CmdMatings"), [h, stock] { CmdMatings_Click(*h, *stock); });
    panel.Set_Command(QStringLiteral("CmdImages"), [h, stock] { CmdImages_Click(*h, *stock); });
    panel.Set_Command(QStringLiteral("CmdGenes"),
                      [h, stock, ensure = std::move(ensureLoaded)] { CmdGenes_Click(*h, *stock, ensure); });
    panel.Set_Command(QStringLiteral("CmdLitter"), [h, stock] { CmdLitter_Click(*h, *stock); });
}

}  // namespace vantor::AnimalWindows
