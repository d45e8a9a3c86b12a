// The main window's Presets tab and its parameter-file buttons.
#include "app/main/uf_main.h"

#include "app/def/uf_def.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_presets.h"
#include "foundation/globals/bktools.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/ui_services.h"
#include "platform/files/whole_file.h"
#include "platform/flatpanel/vcl_control.h"

#include <QFileInfo>

namespace {

// Two name and pattern pairs. The dialogs below set FilterIndex to 2, which counts from 1 and so
// picks the *.para pair.
const QString para_filter = QStringLiteral("all (*.*)|*.*|parameters (*.para)|*.para");

} // namespace

// Rebuilds the list each time the tab is shown. The selection is kept by position and dropped to
// -1 when the list has become too short for it. The height follows the number of items: 4 items
// give 120 pixels.
void Tf_main::ts_presetsShow()
{
    if (!f_presets)
        return;
    const QStringList items = preset_tab_items(f_presets->strlist, f_presets->aktnumbers);
    const int keep = rg_presets->ItemIndex();
    rg_presets->set_Items(items);
    rg_presets->set_ItemIndex(keep < items.size() ? keep : -1);
    sonavix::vcl::set_height(rg_presets, 25 * static_cast<int>(items.size()) + 20);
}

// The first item stands for the file named by oreg.org_ini(), the others for entries of the preset
// list.
void Tf_main::b_refreshpresetsClick()
{
    if (!f_presets)
        return;
    const int item = rg_presets->ItemIndex();
    if (item < 0)
        return;
    QString file;
    if (item == 0) {
        oreg.init();
        file = oreg.org_ini();
    } else {
        // The shown position is not the list index: if aktnumbers[2] is 5, item 2 loads
        // strlist[5]. A position without an entry gives -1 and so an empty name, which ends the
        // method below.
        const int entry = f_presets->aktnumbers.value(item, -1);
        file = f_presets->strlist.value(entry);
    }
    if (file.isEmpty())
        return;
    hide();
    const bool ok = f_presets->load(file);
    // The tab the user loads from stays: a preset saved while it was hidden would hide it
    // under the user's hands and save it hidden.
    if (f_config)
        f_config->cb_preset->setChecked(true);
    // Runs after a failed load too, since part of the preset may have been taken over. It switches
    // to the parameters tab, so the presets tab is selected again afterwards.
    init();
    PC_main->setCurrentWidget(ts_presets);
    show();
    // What loaded stays; the user learns which file failed and why.
    if (!ok)
        sonavix::ui().message(product_name,
                              QStringLiteral("preset not loaded completely:\r") + f_presets->last_file +
                                  QStringLiteral("\r") + f_presets->last_error,
                              sonavix::MsgKind::Error);
}

void Tf_main::bsw_parasaveClick()
{
    if (!f_def)
        return;
    TSharedFileDialog* d = f_def->SaveDialog;
    d->Filter = para_filter;
    d->FilterIndex = 2;
    QString name = run_dialog_use(d, QStringLiteral("Save parameters"), f_def->data_path, QString());
    if (name.isEmpty())
        return;
    // A name without a suffix gets one, so "probe" becomes "probe.para"; "probe.v2" has a suffix
    // already and stays as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".para");
    QString why;
    // Zero means saved; otherwise why carries the reason into the message.
    if (f_def->save_params(name, &why) != 0)
        sonavix::ui().message(product_name, sonavix::not_saved_text(QStringLiteral("parameters"), name, why),
                              sonavix::MsgKind::Error);
}

void Tf_main::bsw_paraloadClick()
{
    if (!f_def)
        return;
    TSharedFileDialog* d = f_def->OpenDialog;
    d->Filter = para_filter;
    d->FilterIndex = 2;
    // An empty result means that no file was chosen, and nothing is loaded.
    if (run_dialog_use(d, QStringLiteral("Load parameters"), f_def->data_path, QString()).isEmpty())
        return;
    // The check for a cut-off file runs only after a successful load, so the user gets one message
    // at most.
    if (f_def->load_params(d->FileName) != 0)
        sonavix::ui().message(product_name, QStringLiteral("parameters not loaded from:\r") + d->FileName,
                              sonavix::MsgKind::Error);
    // What it holds is loaded; the user learns that the rest kept its values.
    else if (TBmeminifile(d->FileName).cut_short())
        sonavix::ui().message(product_name,
                              QStringLiteral("parameters not loaded completely from:\r") + d->FileName +
                                  QStringLiteral("\rthe file ends in the middle of a line and may be cut short; "
                                                 "parameters missing from it keep their values"),
                              sonavix::MsgKind::Warning);
}
