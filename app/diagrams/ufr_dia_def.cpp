// What the diagram frames take from the definitions window: its file dialogs and the
// parameter block in front of the data exports.
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"

TSharedFileDialog* dia_save_dialog()
{
    if (f_def && f_def->SaveDialog)
        return f_def->SaveDialog;
    create_tools();
    return shared_savedialog;
}

TSharedFileDialog* dia_open_dialog()
{
    if (f_def && f_def->OpenDialog)
        return f_def->OpenDialog;
    create_tools();
    return shared_opendialog;
}

QString dia_setup_folder() { return f_def ? f_def->conf_path : QString(); }
QString dia_data_folder() { return f_def ? f_def->data_path : QString(); }

bool dia_save_params(const QString& file) { return !f_def || f_def->save_params(file) == 0; }
