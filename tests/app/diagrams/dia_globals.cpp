// Stand-ins for what the diagram frames take from other units of the program: the globals of
// the definitions unit and the measuring cycle, the drawing routines' set_diatitles, and the
// definitions window's dialogs and parameter block (ufr_dia_def.cpp in the program).
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"

#include "dia_test_util.h"

Arrsingle ascan_x;
int fft_from = 0;
int fft_to = 0;

int set_diatitles_calls = 0;
void set_diatitles() { ++set_diatitles_calls; }

std::function<bool(const QString&)> fake_save_params;

TSharedFileDialog* dia_save_dialog()
{
    create_tools();
    return shared_savedialog;
}

TSharedFileDialog* dia_open_dialog()
{
    create_tools();
    return shared_opendialog;
}

QString dia_setup_folder() { return QString(); }
QString dia_data_folder() { return QString(); }

bool dia_save_params(const QString& file) { return !fake_save_params || fake_save_params(file); }
