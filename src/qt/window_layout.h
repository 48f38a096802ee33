#pragma once
// Where every control of the main window sits: design pixels of the client area at 96 dpi,
// captions and the tab order. The window is placed absolutely, control by control.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "form/controls.h"

namespace pcb::qt {

enum class WidgetKind : uint8_t { Label, Edit, CheckBox, ComboBox, Button, Picture };

// Each of the four pictures names its corner itself, because the order of the pictures doesn't
// give it: Image4 (TopRight) stands at x 456, left of Image3 (TopLeft) at x 480.
enum class CornerPicture : uint8_t { BottomRight, BottomLeft, TopRight, TopLeft };

// An aggregate filled by position, so the field order is part of the contract: a field inserted in
// the middle shifts the values the builders pass. The string views own nothing; they point at
// string literals, which live as long as the program, and a name or caption built at run time
// would need storage that outlives the entry.
struct Placement {
  std::string_view name;  // the widget's objectName
  WidgetKind kind;
  int left;
  int top;
  int width;   // labels grow to their caption
  int height;
  // The view's size counts bytes, not letters: "BildHöhe" has 8 letters but 9 bytes.
  std::string_view caption;  // UTF-8
  // Has no default, so a builder that left it out would give 0, which is BMPDrucken's place at the
  // head of the order.
  int tab;                   // -1: takes no focus
  bool captionLeft = false;  // check box with its caption left of the box
  CornerPicture corner = CornerPicture::BottomRight;  // pictures only
};

// Room for both tables: the rightmost edge is the preview button's, 760 + 90 = 850, and the lowest
// is the source text's, 530 + 17 = 547.
inline constexpr int kWindowWidth = 951;
inline constexpr int kWindowHeight = 630;
inline constexpr int kWindowLeft = 360;
inline constexpr int kWindowTop = 168;
inline constexpr std::string_view kWindowCaption = "PCB von *.BMP Datei drucken";

// Negative, so it can't collide with a real position, which counts from 0.
inline constexpr int kNoTab = -1;

namespace layout_detail {
using W = WidgetKind;
// In all these builders the four numbers are left, top, width, height; they share one type, so a
// swapped pair still compiles and only shows on screen.
constexpr Placement Lbl(std::string_view n, int l, int t, int w, int h, std::string_view c) {
  return {n, W::Label, l, t, w, h, c, kNoTab};
}
// The empty caption is passed explicitly to reach the tab field behind it.
constexpr Placement Edt(std::string_view n, int l, int t, int w, int h, int tab) {
  return {n, W::Edit, l, t, w, h, {}, tab};
}
// Only LetztesFileLaden passes true for captionLeft.
constexpr Placement Chk(std::string_view n, int l, int t, int w, int h, std::string_view c,
                        int tab, bool captionLeft = false) {
  return {n, W::CheckBox, l, t, w, h, c, tab, captionLeft};
}
constexpr Placement Cmb(std::string_view n, int l, int t, int w, int h, int tab) {
  return {n, W::ComboBox, l, t, w, h, {}, tab};
}
constexpr Placement Btn(std::string_view n, int l, int t, int w, int h, std::string_view c,
                        int tab) {
  return {n, W::Button, l, t, w, h, c, tab};
}
// The false fills captionLeft, which pictures don't use, because corner comes after it.
constexpr Placement Pic(std::string_view n, int l, int t, int w, int h, CornerPicture corner) {
  return {n, W::Picture, l, t, w, h, {}, kNoTab, false, corner};
}
}  // namespace layout_detail

// In creation order; a later widget paints over an earlier one where captions overlap.
inline constexpr auto kPlacements = [] {
  using namespace layout_detail;
  using P = CornerPicture;
  return std::array{
      // picture size and resolution
      Chk("HorizontalAus", 207, 4, 41, 17, "AUS", 17),
      Lbl("BreiteT", 40, 30, 44, 13, "BildBreite"),
      Edt("Breite", 192, 22, 65, 21, 1),
      Lbl("Label7", 263, 26, 29, 13, "* Korr."),
      Edt("BrKorrekturT", 293, 20, 78, 21, 34),
      Cmb("MM_INCH", 373, 38, 73, 21, 10),
      Lbl("Label11", 448, 24, 7, 13, "X"),
      Cmb("RundungsModusHorizont", 461, 22, 121, 21, 16),
      Chk("VertikalAus", 201, 52, 40, 17, "AUS", 18),
      Lbl("HoeheT", 40, 70, 43, 13, "BildHöhe"),
      Edt("Hoehe", 192, 70, 65, 21, 2),
      Lbl("Label8", 263, 72, 29, 13, "* Korr."),
      Edt("HoKorrekturT", 293, 65, 78, 21, 35),
      Lbl("Label12", 448, 72, 7, 13, "Y"),
      Cmb("RundungsModusVertikal", 461, 70, 121, 21, 11),
      Lbl("Label9", 464, 104, 54, 13, "DOT/INCH"),
      Edt("DotProInch", 520, 96, 65, 21, 40),
      Lbl("Label10", 464, 144, 102, 13, "Geladenes BMP_File:"),
      Lbl("X_Dot", 568, 144, 69, 13, "X_Dot"),
      Lbl("Y_Dot", 656, 144, 69, 13, "Y_Dot"),
      // check pixels: at 17 pixels wide only the box shows, the caption stays hidden
      Lbl("Label5", 552, 46, 40, 13, "Prüfpixel"),
      Chk("Y_Minus", 616, 31, 17, 16, "Y_Minus", 24),
      Chk("X_Minus", 600, 46, 17, 17, "X_Minus", 22),
      Chk("Pixel", 616, 46, 17, 17, "Pixel", 25),
      Chk("X_Plus", 632, 46, 17, 17, "X_Plus", 23),
      Chk("Y_Plus", 616, 63, 17, 17, "Y_Plus", 21),
      // clean-up filters
      Chk("SpitzenTrennen", 192, 110, 97, 17, "SpitzenTrennen      ", 33),
      Lbl("Label1", 16, 150, 131, 13, "Schwarz unter Min. löschen"),
      Edt("SauberMinTVor", 192, 150, 65, 21, 8),
      Lbl("MinimumPixelU", 8, 198, 132, 13, "Schwarz ergänzen auf Min. "),
      Edt("MinimumPixelE", 192, 190, 65, 21, 5),
      Lbl("Label2", 296, 198, 37, 13, "Anfang:"),
      Cmb("PixelSetMode", 336, 190, 89, 21, 13),
      Lbl("Label3", 440, 198, 32, 13, "Anzahl"),
      Edt("AnzahlT", 480, 190, 41, 21, 14),
      Lbl("MinimumPixelAbstandU", 8, 222, 167, 13, "bei Min.Abstand zwischen Schwarz"),
      Edt("MinimumPixelAbstandE", 192, 214, 65, 21, 6),
      Lbl("SauberTT", 16, 270, 128, 13, "Schwarz unter Min.löschen"),
      Edt("SauberMinT", 192, 262, 65, 21, 7),
      Lbl("Label4", 16, 302, 71, 13, "Kanten gllätten"),
      Edt("WeissePixelUebernehmenT", 192, 294, 65, 21, 26),
      Cmb("AllePixelGlaetten", 272, 294, 97, 21, 31),
      Pic("Image1", 400, 286, 23, 20, P::BottomRight),
      Pic("Image2", 432, 286, 20, 25, P::BottomLeft),
      Pic("Image4", 456, 286, 20, 25, P::TopRight),
      Pic("Image3", 480, 286, 20, 25, P::TopLeft),
      Chk("KreisZu", 507, 293, 59, 13, "KreisZu", 39),
      Chk("Glaetten1", 400, 310, 17, 17, "Glaetten1", 27),
      Chk("Glaetten2", 432, 310, 17, 17, "Glaetten2", 28),
      Chk("Glaetten3", 456, 310, 17, 17, "Glaetten3", 29),
      Chk("Glaetten4", 480, 310, 17, 17, "Glaetten4", 30),
      Lbl("Label6", 16, 334, 114, 13, "Weiss auf Min.ergänzen"),
      Edt("MinimumWeissT", 192, 326, 65, 21, 32),
      // picture options
      Chk("Invers", 56, 374, 57, 17, "Invers", 4),
      Chk("Spiegeln", 219, 373, 96, 17, "Spiegeln", 9),
      Chk("NurModulo8Pixel", 339, 373, 118, 17, "Pixelbreite Modulo 8", 36),
      Chk("WeissLoeschen", 56, 406, 145, 17, "Weisser Umrand löschen", 3),
      Chk("Genausetzen", 219, 404, 96, 17, "Genausetzen", 12),
      // job
      Chk("NurBMPFile", 644, 190, 97, 17, "In BMP File", 15),
      Btn("BMPDrucken", 568, 198, 75, 25, "BMPDrucken", 0),
      Chk("Dreh90Grad", 647, 214, 97, 17, "Drehen 90 Grad", 37),
      Lbl("LoopAnzahl", 576, 248, 56, 13, "LoopAnzahl"),
      Edt("LoopAnzahlE", 640, 240, 33, 21, 38),
      Chk("LetztesFileLaden", 576, 272, 161, 17, "Immer letztes Out.BMP laden", 41, true),
      Btn("SaveParameter", 640, 297, 75, 26, "DatenSave", 19),
      Btn("LoadParameter", 640, 345, 75, 26, "DatenLoad", 20),
      // status: the messages are as long as they need to be
      Lbl("Meldung1", 46, 442, 0, 13, ""),
      Lbl("Meldung2", 48, 464, 0, 13, ""),
      // added later, in space the first design left free: no earlier control moves
      Lbl("SchwelleT", 496, 376, 48, 13, "Schwelle"),
      Edt("Schwelle", 552, 372, 41, 21, 42),
      Btn("GroesseAusDatei", 600, 92, 105, 25, "Größe aus Datei", 43),
      // the holes of a Gerber layer, below the source's line
      Lbl("BohrdateiT", 46, 562, 52, 13, "Bohrdatei"),
      Edt("Bohrdatei", 104, 558, 430, 21, 44),
      Btn("BohrdateiWaehlen", 540, 556, 30, 25, "…", 45),
      Lbl("BohrloecherT", 586, 562, 60, 13, "Bohrlöcher"),
      Cmb("Bohrloecher", 650, 558, 130, 21, 46),
      Edt("BohrMarke", 786, 558, 41, 21, 47),
      // the box of a Gerber layer, below its holes
      Lbl("KonturdateiT", 46, 594, 52, 13, "Kontur"),
      Edt("Konturdatei", 104, 590, 430, 21, 48),
      Btn("KonturdateiWaehlen", 540, 588, 30, 25, "…", 49),
  };
}();

// Controls the design does not have, in space it leaves free; none covers a designed one.
struct ExtraPlacement {
  // Unlike a Placement, an entry doesn't say what sort of widget it is, so whoever creates it has
  // to know that from the constant used.
  std::string_view name;
  int left;
  int top;
  int width;
  int height;
  std::string_view caption;
};
inline constexpr ExtraPlacement kPreviewButton{"Vorschau", 760, 198, 90, 25, "Vorschau"};
inline constexpr ExtraPlacement kProgressText{"Fortschritt", 46, 500, 420, 17, ""};
inline constexpr ExtraPlacement kCancelButton{"Abbrechen", 480, 496, 90, 25, "Abbrechen"};
inline constexpr ExtraPlacement kSourceText{"Vorlage", 46, 530, 700, 17, ""};
inline constexpr ExtraPlacement kCalibrateButton{"Kalibrieren", 640, 393, 75, 26,
                                                 "Kalibrieren…"};
inline constexpr ExtraPlacement kSheetButton{"Bogen", 760, 393, 90, 26, "Bogen…"};
inline constexpr std::array kExtraPlacements{kPreviewButton, kProgressText, kCancelButton,
                                             kSourceText, kCalibrateButton, kSheetButton};

}  // namespace pcb::qt
