/*
 * A fixed-size settings dialog with its widgets placed by absolute geometry: default folder with a
 * folder picker, default delay, a German or English choice, Save and Close. Each showing reads the
 * folder and delay from the file named by IniDatei, relabels for CurLanguage and checks its radio
 * button; a radio click changes CurLanguage and relabels at once. Save writes the language and the
 * trimmed folder and delay through SaveSettings and reports the outcome through the Prompter.
 */
#include "app/FormConfig.h"

#include "app/Glyphs.h"
#include "app/PanelButton.h"
#include "app/KeyPreview.h"
#include "platform/Convert.h"
#include "platform/Prompter.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace framora {

FormConfig::FormConfig(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
  setObjectName(QStringLiteral("FormConfig"));
  // Fixed, since every widget is placed by setGeometry and no layout follows a resize.
  setFixedSize(445, 192);
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  LabelTarget = new QLabel(this);
  LabelTarget->setObjectName(QStringLiteral("LabelTarget"));
  LabelTarget->setGeometry(15, 16, 380, 16);
  EditTarget = new QLineEdit(this);
  EditTarget->setObjectName(QStringLiteral("EditTarget"));
  EditTarget->setGeometry(15, 34, 380, 22);
  LabelTarget->setBuddy(EditTarget);
  SpeedButtonFolder = new QToolButton(this);
  SpeedButtonFolder->setObjectName(QStringLiteral("SpeedButtonFolder"));
  SpeedButtonFolder->setAutoRaise(true);
  SpeedButtonFolder->setIcon(glyphIcon(Glyph::Folder));
  SpeedButtonFolder->setIconSize(QSize(20, 20));
  SpeedButtonFolder->setGeometry(401, 30, 25, 25);

  // The delay range hint reads the same in both languages, so ApplyLanguage leaves it alone.
  Label1 = new QLabel(QStringLiteral("100 - 5000"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(91, 70, 100, 16);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // Wider than the design so that "Default delay:" fits with this platform's fonts.
  Label2->setGeometry(4, 91, 85, 18);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  EditMs = new QLineEdit(QStringLiteral("500"), this);
  EditMs->setObjectName(QStringLiteral("EditMs"));
  EditMs->setAlignment(Qt::AlignRight);
  EditMs->setFont(QFont(QStringLiteral("Tahoma"), 10));
  EditMs->setGeometry(92, 89, 51, 24);
  Label2->setBuddy(EditMs);
  Label3 = new QLabel(QStringLiteral("ms"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(149, 93, 30, 16);

  RadioGroup1 = new QGroupBox(this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(200, 61, 129, 67);
  // Button ids 0 and 1 are CurLanguage's values, so idClicked hands RadioGroup1Click the language
  // directly.
  languageGroup_ = new QButtonGroup(RadioGroup1);
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(RadioGroup1);
    b->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
    b->setGeometry(10, 20 + i * 22, 112, 20);
    languageGroup_->addButton(b, i);
  }
  connect(languageGroup_, &QButtonGroup::idClicked, this, &FormConfig::RadioGroup1Click);

  SpeedButtonSave = panelButton(this, "PanelSave", "SpeedButtonSave", QRect(88, 143, 120, 30));
  SpeedButtonClose = panelButton(this, "PanelClose", "SpeedButtonClose", QRect(239, 143, 120, 30));
  connect(SpeedButtonSave, &QPushButton::clicked, this, &FormConfig::SpeedButtonSaveClick);
  connect(SpeedButtonClose, &QPushButton::clicked, this, &FormConfig::SpeedButtonCloseClick);
  connect(SpeedButtonFolder, &QToolButton::clicked, this, &FormConfig::SpeedButtonFolderClick);

  // F1 opens help with context 0 when showHelp is set and returns true; every other key returns
  // false from this callback.
  new KeyPreview(this, [this](int key) {
    if (key != Qt::Key_F1) return false;
    if (showHelp) showHelp(0);
    return true;
  });
  // Last, since ApplyLanguage sets the text of widgets created above, the radio buttons included.
  ApplyLanguage();
}

void FormConfig::ApplyLanguage() {
  // Any value other than 0 picks English.
  const bool english = CurLanguage != 0;
  setWindowTitle(english ? QStringLiteral("Settings") : QStringLiteral("Einstellungen"));
  RadioGroup1->setTitle(english ? QStringLiteral("Language:") : QStringLiteral("Sprache"));
  LabelTarget->setText(english ? QStringLiteral("Default animation directory")
                               : QStringLiteral("Standardverzeichnis Animationen"));
  Label2->setText(english ? QStringLiteral("Default delay:") : QStringLiteral("Verz\u00f6gerung:"));
  SpeedButtonSave->setText(english ? QStringLiteral("Save") : QStringLiteral("Speichern"));
  SpeedButtonClose->setText(english ? QStringLiteral("Close") : QStringLiteral("Schliessen"));
  SpeedButtonFolder->setToolTip(english ? QStringLiteral("Select directoty")
                                        : QStringLiteral("Verzeichnis ausw\u00e4hlen"));
  languageGroup_->button(0)->setText(english ? QStringLiteral("German") : QStringLiteral("Deutsch"));
  languageGroup_->button(1)->setText(english ? QStringLiteral("English") : QStringLiteral("Englisch"));
}

void FormConfig::LoadSettingsFile() {
  // With no file named, or none at that path, the fields keep what they show.
  if (IniDatei.isEmpty() || !QFileInfo::exists(IniDatei)) return;
  // The file's folder and delay as the program reads them (its language stays the dialog's).
  AppState read;
  read.SettingsFile = IniDatei;
  try {
    // On a FileError the message is shown in the dialog's current language and the fields stay as
    // they were.
    LoadSettings(read, file_, DefaultDir);
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(LanguageOfSetting(CurLanguage)));
    return;
  }
  EditTarget->setText(read.DefaultFolder);
  // An empty delay line falls back to the field's initial 500.
  EditMs->setText(read.DefaultDelay.isEmpty() ? QStringLiteral("500") : read.DefaultDelay);
}

void FormConfig::SaveSettingsFile() {
  try {
    AppState chosen;
    chosen.SettingsFile = IniDatei;
    chosen.LangEnglish = CurLanguage;
    // Blanks are trimmed from both text fields before they are written.
    chosen.DefaultFolder = trimBlanks(EditTarget->text());
    chosen.DefaultDelay = trimBlanks(EditMs->text());
    SaveSettings(chosen, file_);
  } catch (const FileError&) {
    // Both outcome messages are English whatever language is chosen.
    prompter_.message(MessageKind::Warning, QStringLiteral("Error saving settings!"));
    return;
  }
  prompter_.message(MessageKind::Information, QStringLiteral("Settings saved."));
}

void FormConfig::showEvent(QShowEvent* event) {
  // Reading first lets the fields show the file's values; setChecked doesn't emit idClicked, so
  // checking the radio below leaves CurLanguage as it is.
  LoadSettingsFile();
  ApplyLanguage();
  // Any language other than German is English.
  languageGroup_->button(CurLanguage != 0 ? 1 : 0)->setChecked(true);
  QDialog::showEvent(event);
}

void FormConfig::RadioGroup1Click(int index) {
  CurLanguage = index;
  ApplyLanguage();
}

void FormConfig::SpeedButtonSaveClick() { SaveSettingsFile(); }
// Closes without saving; the next showing reads the folder and delay from the file again.
void FormConfig::SpeedButtonCloseClick() { reject(); }

void FormConfig::SpeedButtonFolderClick() {
  // The picker starts at the field's folder; an empty result, as on cancel, keeps the field.
  const QString chosen = prompter_.folder(EditTarget->text());
  if (!chosen.isEmpty()) EditTarget->setText(chosen);
}

} // namespace framora
