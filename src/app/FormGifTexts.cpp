/*
 * Sets every label, tool tip, combo item and menu text of the main window in English or German.
 * One call does the whole switch, in a fixed order: the workspace's own language step, then Qt's
 * translations, then the fixed texts of this window, then syncOptions, the command texts and,
 * last, the key names in tool tips. Settings1Click runs it again after the settings dialog closes,
 * so a language changed there shows at once. Each text is paired in one t call, so a new widget
 * text needs both words written side by side here.
 */
#include "app/FormGif.h"
#include "app/QtTranslations.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

// The main window's interface texts in both languages.
namespace framora {

// Any text set outside this method stays in the language it was set in until the next call.
void FormGif::ApplyLanguage() {
  // Only Language::English picks the first argument; every other value, German included, picks the
  // second.
  const bool en = workspace_.language() == Language::English;
  auto t = [en](const char* english, const char* german) {
    // The German literals hold umlauts and ß, so the bytes are read as UTF-8. Reading them any
    // other way would garble those letters.
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  workspace_.applyLanguage();
  useQtTranslations(workspace_.language());  // first: the key names in tool tips follow it

  LabelPreview->setText(t("Preview", "Vorschau"));
  applyEditTexts(workspace_.language());
  Label1->setText(t("Mode", "Modus"));
  Label2->setText(t("Image file", "Bilddatei"));
  Label8->setText(t("Frame delay", "Verzögerung"));
  Label6->setText(t("Width", "Breite"));
  Label7->setText(t("Height", "Höhe"));
  LabelAnzahl->setText(t("Images:", "Bilder:"));
  LabelLoop->setText(t("Loop", "Schleife"));
  LabelOptimize->setText(t("Optimize", "Optimieren"));
  LabelEncoder->setText(t("Encoder:", "Kodierer:"));
  // The indexes are the items' fixed positions. Classic must stay item 0 and Best item 1, or the
  // names land on the wrong encoders.
  ComboBoxEncoder->setItemText(0, t("Classic", "Klassisch"));
  ComboBoxEncoder->setItemText(1, t("Best", "Beste"));
  ComboBoxEncoder->setToolTip(t("Classic: the GIF as Framora has always written it. Best: smaller files of higher "
                                "quality (one palette for the clip, only the changed parts of each frame).",
                                "Klassisch: das GIF, wie Framora es immer geschrieben hat. Beste: kleinere Dateien "
                                "höherer Qualität (eine Palette für den Clip, nur die geänderten Teile jedes Bildes)."));
  LabelQuality->setText(t("Quality:", "Qualität:"));
  SliderQuality->setToolTip(t("Best: 100 keeps every colour the reduction chose; lower values write nearby colours "
                              "where that makes the file smaller.",
                              "Beste: 100 behält jede Farbe der Reduktion; kleinere Werte schreiben nahe Farben, "
                              "wo das die Datei verkleinert."));
  LabelMaxSize->setText(t("Max. size:", "Max. Größe:"));
  EditMaxSize->setToolTip(t("Best: the highest quality whose file fits in this size, e.g. 2MB or 500KB; empty for none.",
                            "Beste: die höchste Qualität, deren Datei in diese Größe passt, z. B. 2MB oder 500KB; "
                            "leer für keine."));
  syncOptions();
  SpeedButtonCreate->setText(t("Create animated GIF", "Animiertes GIF erstellen"));
  SpeedButtonLoad->setText(t("Load animated GIF", "Animiertes GIF laden"));
  SpeedButtonBrowser->setText(t("Preview in browser", "Vorschau im Browser"));
  ButtonStart->setToolTip(t("Start animation", "Animation starten"));
  ButtonStop->setToolTip(t("Stop animation", "Animation stoppen"));
  SpeedButton1->setToolTip(t("Load images(GIF/BMP)", "Bilder laden (GIF/BMP)"));
  SpeedButtonView->setToolTip(t("View selected image", "Ausgewähltes Bild ansehen"));
  SpeedButton2->setToolTip(t("New", "Neu"));
  SpeedButtonUp->setToolTip(t("Position selected image up", "Ausgewähltes Bild nach oben verschieben"));
  SpeedButtonDown->setToolTip(t("Position selected image down", "Ausgewähltes Bild nach unten verschieben"));
  SpeedButtonDel->setToolTip(t("Remove selected image", "Ausgewähltes Bild entfernen"));
  SpeedButtonAdd->setToolTip(t("Add more image files", "Weitere Bilddateien hinzufügen"));
  SpeedButtonSettings->setToolTip(t("Set frame options", "Einzelbildeinstellungen festlegen/ändern"));
  ButtonPick->setToolTip(t("Select transparent color", "Transparentfarbe auswählen"));

  // Menus with accelerators, each letter once per menu in each language.
  File1->setTitle(t("&File", "&Datei"));
  Vorlagespeichern1->setText(t("&Save animation data", "Animationsdaten &speichern"));
  Opentemplate1->setText(t("Load animation &data", "Animationsdaten &laden"));
  Export1->setText(t("&Export animation…", "Animation e&xportieren…"));
  Settings1->setText(t("Se&ttings", "E&instellungen"));
  // AVI, Updates and Info read the same in both languages, so they skip t and keep one marked
  // letter in both.
  AVI1->setText(QStringLiteral("A&VI"));
  Quit2->setText(t("&Quit", "&Beenden"));
  RecordScreen1->setText(t("&Record screen…", "Bildschirm a&ufnehmen…"));
  SpeedButtonRecord->setToolTip(t("Record screen", "Bildschirm aufnehmen"));
  Options1->setTitle(t("&Options", "&Optionen"));
  Updates1->setText(QStringLiteral("&Updates"));
  Hilfe1->setText(t("&Help", "&Hilfe"));
  About1->setText(QStringLiteral("&Info"));
  applyCommandTexts(workspace_.language());
  // It runs after every setToolTip call in this method and after useQtTranslations, on which the
  // key names depend. A tool tip set after this line would replace what the call has done to that
  // tip.
  nameKeysInToolTips();
}

} // namespace framora
