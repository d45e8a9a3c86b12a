#pragma once
// Types the window code shares with its forms: alignments, bevels, border styles and the
// TColor integer (0x00BBGGRR, negative values name system colours). Colours stay integers
// everywhere and become QColor only when something is painted.
#include <QColor>
#include <QObject>
#include <cstdint>

using TColor = std::int32_t;

namespace sonavix {
namespace vcl {
Q_NAMESPACE

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)

enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
Q_ENUM_NS(TBevelKind)

enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

} // namespace vcl

// System colours: the high byte set, the low byte the system colour index.
constexpr TColor system_color(int index) { return static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(index)); }
constexpr TColor clScrollBar = system_color(0);
constexpr TColor clBackground = system_color(1);
constexpr TColor clWindow = system_color(5);
constexpr TColor clWindowFrame = system_color(6);
constexpr TColor clWindowText = system_color(8);
constexpr TColor clHighlight = system_color(13);
constexpr TColor clHighlightText = system_color(14);
constexpr TColor clBtnFace = system_color(15);
constexpr TColor clBtnShadow = system_color(16);
constexpr TColor clGrayText = system_color(17);
constexpr TColor clBtnText = system_color(18);
constexpr TColor clBtnHighlight = system_color(20);
constexpr TColor cl3DDkShadow = system_color(21);
constexpr TColor cl3DLight = system_color(22);
constexpr TColor clInfoText = system_color(23);
constexpr TColor clInfoBk = system_color(24);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The colour to paint with; system colours come from the application palette.
QColor to_qcolor(TColor c);
// The TColor of a plain colour (alpha dropped).
TColor to_tcolor(const QColor& c);

} // namespace sonavix
