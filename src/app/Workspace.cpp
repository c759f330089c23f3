/*
 * Owns the frame list editor, the GIF options and the edits, and records every user-visible change
 * on an undo stack. Each change runs inside a Step, whose constructor snapshots the state and
 * whose destructor pushes a SnapshotStep when the content changed. Nested Steps fold into the
 * outermost one. restore writes a snapshot back with recording off, then emits restored. The same
 * class plans dropped or command-line files, saves and opens projects, keeps recent files and the
 * encoder choice in the window settings INI, and loads and saves the program settings at start and
 * close.
 */
#include "app/Workspace.h"

#include "app/GifClipboard.h"
#include "app/Help.h"
#include "app/WebSites.h"
#include "platform/Convert.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "production/GifBuilder.h"
#include "video/VideoExtractor.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUndoCommand>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace framora {

namespace {

// One step: the state before and after a change. Pushing it runs redo(), which finds the state
// already there; steps of one merge id that follow each other become one.
class SnapshotStep : public QUndoCommand {
public:
  // mergeId -1 never merges; step kinds that merge use their own index, so repeated edits of one
  // field become one undo entry.
  SnapshotStep(Workspace& w, WorkspaceSnapshot before, WorkspaceSnapshot after, const QString& text, int mergeId)
      : QUndoCommand(text), w_(w), before_(std::move(before)), after_(std::move(after)), id_(mergeId) {}
  void undo() override { w_.restore(before_); }
  // QUndoStack::push calls redo at once; the state is already "after" then, so only later redos
  // restore it.
  void redo() override {
    if (first_) first_ = false;
    else w_.restore(after_);
  }
  int id() const override { return id_; }
  const WorkspaceSnapshot& before() const { return before_; }
  const WorkspaceSnapshot& after() const { return after_; }
  // Keeps its own before and takes the newer after. If typing returned to the original value, the
  // step is marked obsolete and the stack drops it.
  bool mergeWith(const QUndoCommand* other) override {
    if (other->id() != id_) return false;
    after_ = static_cast<const SnapshotStep*>(other)->after_;
    setObsolete(after_.sameContent(before_));
    return true;
  }

private:
  Workspace& w_;
  WorkspaceSnapshot before_, after_;
  int id_;
  bool first_ = true;
};

struct StepName {
  const char* english;
  const char* german;
  bool merges;
};

// Indexed by Workspace::StepKind; "%n" is the number of frames a step concerns.
constexpr StepName kStepNames[] = {
    {"Open images", "Bilder öffnen", false},
    {"Add images", "Bilder hinzufügen", false},
    {"Drop files", "Dateien ablegen", false},
    {"Remove %n frame(s)", "%n Bild(er) entfernen", false},
    {"Move frame up", "Bild nach oben verschieben", false},
    {"Move frame down", "Bild nach unten verschieben", false},
    {"Move %n frame(s)", "%n Bild(er) verschieben", false},
    {"New list", "Neue Liste", false},
    {"Frame options", "Einzelbildoptionen", false},
    {"Open template", "Vorlage laden", false},
    {"Load animated GIF", "Animiertes GIF laden", false},
    {"Frames from video or recording", "Bilder aus Video oder Aufnahme", false},
    {"Edit folder", "Ordner ändern", true},
    {"Edit width", "Breite ändern", true},
    {"Edit height", "Höhe ändern", true},
    {"Edit frame count", "Bildanzahl ändern", true},
    {"Size from frame", "Größe vom Bild", false},
    {"Loop", "Schleife", false},
    {"Transparent", "Transparent", false},
    {"Optimize", "Optimieren", false},
    {"Pick transparent color", "Transparentfarbe wählen", true},
    {"Encoder", "Kodierer", false},
    {"Trim", "Kürzen", true},
    {"Remove duplicates", "Duplikate entfernen", true},
    {"Frame rate", "Bildrate", true},
    {"Reverse", "Umkehren", false},
    {"Yo-yo", "Jo-Jo", false},
    {"Speed", "Geschwindigkeit", true},
    {"Crop", "Zuschneiden", true},
    {"Rotate", "Drehen", false},
    {"Flip", "Spiegeln", false},
    {"Resize", "Größe ändern", true},
    {"Caption", "Beschriftung", true},
    {"Open project", "Projekt öffnen", false},
    {"Quality", "Qualität", true},
    {"Maximum size", "Höchstgröße", true},
};

// The step of an edits change: the first edit that differs, in the order they apply.
Workspace::StepKind editStep(const Edits& a, const Edits& b) {
  using K = Workspace::StepKind;
  // The checks follow the order in which the edits apply, so a change touching several edits is
  // named after the earliest one.
  if (a.trimFirst != b.trimFirst || a.trimLast != b.trimLast) return K::Trim;
  if (a.dedupeThreshold != b.dedupeThreshold) return K::Duplicates;
  if (a.maxFps != b.maxFps) return K::FrameRate;
  if (a.reverse != b.reverse) return K::Reverse;
  if (a.yoyo != b.yoyo) return K::Yoyo;
  if (a.speed != b.speed) return K::Speed;
  if (!(a.crop == b.crop)) return K::Crop;
  if (a.rotate != b.rotate) return K::Rotate;
  if (a.flip != b.flip) return K::Flip;
  if (!(a.resize == b.resize)) return K::Resize;
  return K::Caption;
}

const QString kProjectFilter = QStringLiteral("Framora project (*.framora)");

} // namespace

// A folder contributes its picture files in natural order, for example "f2.png" before "f10.png".
// Only the first video and the first GIF are kept. On the command line, unknown files are still
// taken as pictures, and a GIF is loaded as an animation only when it is the single path. A GIF
// among several paths becomes a picture.
DropPlan Workspace::planDrop(const QStringList& paths, FileTarget target) {
  static const QStringList pictures = FrameListEditor::PictureExtensions();
  static const QStringList videos = VideoFileExtensions();
  // The C locale's collator compares plain code points and ignores the numeric mode.
  const QLocale locale = QLocale::system().language() == QLocale::C ? QLocale(QLocale::English) : QLocale::system();
  QCollator natural(locale);
  natural.setNumericMode(true);
  natural.setCaseSensitivity(Qt::CaseInsensitive);
  DropPlan plan;
  plan.newList = target == FileTarget::CommandLine;
  const bool loadsGif = target == FileTarget::Preview || (target == FileTarget::CommandLine && paths.size() == 1);
  for (const QString& path : paths) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (info.isDir()) {
      QStringList names = QDir(path).entryList(QDir::Files);
      names.erase(std::remove_if(names.begin(), names.end(),
                                 [](const QString& n) { return !pictures.contains(QFileInfo(n).suffix().toLower()); }),
                  names.end());
      std::sort(names.begin(), names.end(), natural);
      for (const QString& n : names) plan.pictures << QDir(path).filePath(n);
    } else if (videos.contains(suffix)) {
      if (plan.video.isEmpty()) plan.video = path;
    } else if (loadsGif && suffix == QLatin1String("gif")) {
      if (plan.gif.isEmpty()) plan.gif = path;
    } else if ((pictures.contains(suffix) && info.isFile()) || target == FileTarget::CommandLine) {
      plan.pictures << path;
    }
  }
  return plan;
}

void Workspace::openPlanned(const DropPlan& plan, MainWindowCommands& commands) {
  // A video wins over a GIF, and a GIF wins over pictures; only one of them is opened.
  if (!plan.video.isEmpty()) {
    commands.openVideo(language(), plan.video);
  } else if (!plan.gif.isEmpty()) {
    commands.LoadGifFile(plan.gif);
  } else if (plan.newList && !plan.pictures.isEmpty()) {
    Step step(*this, StepKind::OpenImages);
    editor_.openFiles(prompter_, plan.pictures, state_.DefaultDelay);
  } else if (!plan.pictures.isEmpty()) {
    addDroppedFiles(plan.pictures);
  }
}

// The constructor and destructor pair beginStep and endStep, so a Step must live for the whole
// change it records.
Workspace::Step::Step(Workspace& w, StepKind kind, int count) : w_(w) { w_.beginStep(kind, count); }
Workspace::Step::~Step() { w_.endStep(); }

// With count 1, "Remove %n frame(s)" becomes "Remove 1 frame"; with count 3, it becomes "Remove 3
// frames".
QString Workspace::stepName(StepKind kind, int count) const {
  const StepName& n = kStepNames[int(kind)];
  QString text = QString::fromUtf8(language() == Language::English ? n.english : n.german);
  if (text.contains(QLatin1String("%n"))) {
    // "frame(s)" / "Bild(er)" by number.
    const bool one = count == 1;
    text.replace(QLatin1String("%n"), QString::number(count));
    text.replace(QLatin1String("frame(s)"), one ? QStringLiteral("frame") : QStringLiteral("frames"));
    text.replace(QLatin1String("Bild(er)"), one ? QStringLiteral("Bild") : QStringLiteral("Bilder"));
  }
  return text;
}

void Workspace::beginStep(StepKind kind, int count) {
  // During restore neither the depth nor the snapshot changes, so Steps created by the restoring
  // setters leave no trace.
  if (restoring_) return;
  // Only the outermost Step takes the before snapshot; inner ones only count the depth.
  if (stepDepth_++ > 0) return;
  stepKind_ = kind;
  stepCount_ = count;
  stepBefore_ = snapshot();
}

void Workspace::endStep() {
  if (restoring_) return;
  if (--stepDepth_ > 0) return;
  WorkspaceSnapshot after = snapshot();
  // A change that left everything as it was adds no undo entry.
  if (after.sameContent(stepBefore_)) return;
  const int mergeId = kStepNames[int(stepKind_)].merges ? int(stepKind_) : -1;
  undo_.push(new SnapshotStep(*this, std::move(stepBefore_), std::move(after), stepName(stepKind_, stepCount_), mergeId));
}

WorkspaceSnapshot Workspace::snapshot() const {
  return {editor_.model().rows(), editor_.folderText(), editor_.widthText(), editor_.heightText(),
          editor_.countText(), options_, editor_.currentRow(), edits_};
}

// Collects the frame files named now, in a step still open, and in every snapshot on the undo
// stack, so files that an undo could bring back are included.
QSet<QString> Workspace::framePathsInUse() const {
  QSet<QString> paths;
  const auto add = [&paths](const WorkspaceSnapshot& s) {
    // As the build reads them: the folder text trimmed, with a separator, before the name.
    const QString folder = FrameFolderOf(s.folder);
    for (const FrameRow& r : s.rows)
      if (!trimBlanks(r.fileName).isEmpty()) paths.insert(QDir::cleanPath(QFileInfo(folder + r.fileName).absoluteFilePath()));
  };
  add(snapshot());
  if (stepDepth_ > 0) add(stepBefore_);
  for (int i = 0; i < undo_.count(); ++i)
    if (const auto* step = dynamic_cast<const SnapshotStep*>(undo_.command(i))) {
      add(step->before());
      add(step->after());
    }
  return paths;
}

void Workspace::restore(const WorkspaceSnapshot& s) {
  // restoring_ stays true while the setters emit their signals, so handlers that open Steps do not
  // record them.
  restoring_ = true;
  editor_.model().setRows(s.rows);
  editor_.setFolderText(s.folder);
  editor_.setWidthText(s.width);
  editor_.setHeightText(s.height);
  editor_.setCountText(s.count);
  setOptions(s.options);
  putEdits(s.edits);
  QItemSelectionModel& sel = editor_.selection();
  // A saved row beyond the current rows clears the selection instead of pointing past the end.
  if (s.currentRow >= 0 && s.currentRow < editor_.model().rowCount())
    sel.setCurrentIndex(editor_.model().index(s.currentRow, FrameListModel::FileColumn),
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else
    sel.clear();
  restoring_ = false;
  emit restored();
}

Workspace::Workspace(Prompter& prompter, QObject* parent) : QObject(parent), prompter_(prompter) {
  // When the editor resets the transparent colour, the change goes through setTransparentColour,
  // so it becomes its own undo step.
  connect(&editor_, &FrameListEditor::transparentColourReset, this,
          [this] { setTransparentColour(NoTransparentColour); });
}

void Workspace::setOptions(const GifOptions& options) {
  // An unchanged value emits nothing.
  if (options == options_) return;
  options_ = options;
  emit optionsChanged();
}

void Workspace::putEdits(const Edits& edits) {
  if (edits == edits_) return;
  edits_ = edits;
  emit editsChanged();
}

// Equal edits create no Step; otherwise the Step is named after the first edit that differs.
void Workspace::setEdits(const Edits& edits) {
  if (edits == edits_) return;
  Step step(*this, editStep(edits_, edits));
  putEdits(edits);
}

Project Workspace::project() const {
  Project p;
  p.rows = editor_.model().rows();
  BuildInputs& in = p.inputs;
  in.EditPfad = editor_.folderText();
  in.EditWidth = editor_.widthText();
  in.EditHeight = editor_.heightText();
  in.loop = options_.loop;
  in.loopCount = options_.loopCount;
  in.transparent = options_.transparent;
  in.optimize = options_.optimize;
  in.transparentColour = options_.transparentColour;
  // The Best options are stored only while Best is chosen; openProject reads their presence back
  // as the encoder choice.
  if (options_.best) in.bestGif = BestGifOptions{.quality = options_.quality, .maxBytes = options_.maxBytes};
  in.edits = edits_;
  return p;
}

bool Workspace::saveProject(const QString& path) {
  const QString error = SaveProjectFile(path, project());
  if (!error.isEmpty()) {
    prompter_.message(MessageKind::Error, error);
    return false;
  }
  noteRecentFile(path);
  return true;
}

bool Workspace::openProject(const QString& path) {
  Project p;
  if (const QString error = LoadProjectFile(path, p); !error.isEmpty()) {
    prompter_.message(MessageKind::Error, error);
    return false;
  }
  // The Step begins only after a successful load, so a failed open leaves no undo entry.
  Step step(*this, StepKind::OpenProject);
  editor_.model().setRows(p.rows);
  const BuildInputs& in = p.inputs;
  editor_.setFolderText(in.EditPfad);
  editor_.setWidthText(in.EditWidth);
  editor_.setHeightText(in.EditHeight);
  int used = 0;
  while (used < editor_.model().rowCount() && editor_.model().inUse(used)) ++used;
  editor_.setCountText(QString::number(used));
  GifOptions o;
  o.loop = in.loop;
  o.loopCount = in.loopCount;
  o.transparent = in.transparent;
  o.optimize = in.optimize;
  o.transparentColour = in.transparentColour;
  o.best = in.bestGif.has_value();
  if (in.bestGif) {
    o.quality = in.bestGif->quality;
    o.maxBytes = in.bestGif->maxBytes;
  }
  setOptions(o);
  putEdits(in.edits);
  noteRecentFile(path);
  return true;
}

bool Workspace::saveProjectAs() {
  const QString path = prompter_.saveFileName(kProjectFilter, state_.DefaultFolder, QStringLiteral("animation.framora"));
  // A name without a suffix gets ".framora"; "anim" is saved as "anim.framora", while "anim.gif"
  // is kept as written.
  return !path.isEmpty() && saveProject(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".framora") : path);
}

bool Workspace::openProjectFile() {
  const QString path = prompter_.openFileName(kProjectFilter, state_.DefaultFolder);
  return !path.isEmpty() && openProject(path);
}

void Workspace::setLoop(bool on) {
  Step step(*this, StepKind::Loop);
  GifOptions o = options_;
  // Switching the loop on or off resets the loop count to 0.
  if (on != o.loop) o.loopCount = 0;
  o.loop = on;
  setOptions(o);
}

void Workspace::takeLoadedGifOptions(std::optional<int> loops, std::optional<Rgb> seeThrough) {
  Step step(*this, StepKind::LoadGif);
  GifOptions o = options_;
  // A GIF without loop information turns looping off with count 0. Without a transparent colour,
  // the transparency settings are left as they were.
  o.loop = loops.has_value();
  o.loopCount = loops.value_or(0);
  if (seeThrough) {
    o.transparent = true;
    o.transparentColour = *seeThrough;
  }
  setOptions(o);
}

void Workspace::setTransparent(bool on) {
  Step step(*this, StepKind::Transparent);
  GifOptions o = options_;
  o.transparent = on;
  setOptions(o);
}

void Workspace::setOptimize(bool on) {
  Step step(*this, StepKind::Optimize);
  GifOptions o = options_;
  o.optimize = on;
  setOptions(o);
}

void Workspace::setTransparentColour(Rgb colour) {
  Step step(*this, StepKind::TransparentColour);
  GifOptions o = options_;
  o.transparentColour = colour;
  setOptions(o);
}

void Workspace::setBest(bool on) {
  Step step(*this, StepKind::Encoder);
  GifOptions o = options_;
  o.best = on;
  setOptions(o);
}

void Workspace::setQuality(int quality) {
  Step step(*this, StepKind::Quality);
  GifOptions o = options_;
  // Quality is clamped to the range 0 to kLosslessQuality.
  o.quality = std::clamp(quality, 0, kLosslessQuality);
  setOptions(o);
}

void Workspace::setMaxBytes(std::uint64_t bytes) {
  Step step(*this, StepKind::MaxSize);
  GifOptions o = options_;
  o.maxBytes = bytes;
  setOptions(o);
}

void Workspace::openImages() {
  Step step(*this, StepKind::OpenImages);
  editor_.OpenImages(prompter_, state_.DefaultFolder, state_.DefaultDelay);
}
void Workspace::addFiles() {
  Step step(*this, StepKind::AddImages);
  editor_.addFiles(prompter_, state_.DefaultFolder, state_.DefaultDelay);
}
void Workspace::removeSelected() {
  const int current = editor_.currentRow();
  auto [top, bottom] = editor_.selectedRange();
  // No current row gives 0, and a missing or single-row range gives 1; for example, rows 2 to 5
  // give 4.
  const int count = current < 0 ? 0 : (top < 0 || bottom <= top) ? 1 : bottom - top + 1;
  Step step(*this, StepKind::Remove, count);
  editor_.removeSelected(prompter_);
}
void Workspace::saveTemplate() { noteRecentFile(editor_.SaveTemplate(prompter_, state_.DefaultFolder)); }
void Workspace::loadTemplate() {
  Step step(*this, StepKind::OpenTemplate);
  noteRecentFile(editor_.LoadTemplate(prompter_, state_.DefaultFolder));
}

namespace {
const QString kRecentKey = QStringLiteral("recent/files");
} // namespace

QStringList Workspace::recentFiles() const {
  if (windowSettingsFile_.isEmpty()) return {};
  QStringList files = QSettings(windowSettingsFile_, QSettings::IniFormat).value(kRecentKey).toStringList();
  // Files that no longer exist are left out, so the next noteRecentFile also drops them from the
  // settings.
  files.removeIf([](const QString& f) { return !QFileInfo(f).isFile(); });
  return files;
}

void Workspace::noteRecentFile(const QString& path) {
  if (path.isEmpty() || windowSettingsFile_.isEmpty()) return;
  const QString file = QFileInfo(path).absoluteFilePath();
  QStringList files = recentFiles();
  // An entry already in the list moves to the front instead of appearing twice; the list is cut to
  // MaxRecentFiles.
  files.removeAll(file);
  files.prepend(file);
  QSettings(windowSettingsFile_, QSettings::IniFormat).setValue(kRecentKey, files.mid(0, MaxRecentFiles));
}

void Workspace::openRecent(const QString& path, MainWindowCommands& commands) {
  // A GIF goes to the loader and a ".framora" file is opened as a project; any other file is tried
  // as a template.
  if (IsGifPath(path)) {
    commands.LoadGifFile(path);
    return;
  }
  if (QFileInfo(path).suffix().compare(QLatin1String("framora"), Qt::CaseInsensitive) == 0) {
    openProject(path);
    return;
  }
  Step step(*this, StepKind::OpenTemplate);
  if (editor_.loadTemplateFile(prompter_, path)) noteRecentFile(path);
}
void Workspace::moveUp() {
  Step step(*this, StepKind::MoveUp);
  editor_.moveUp();
}
void Workspace::moveDown() {
  Step step(*this, StepKind::MoveDown);
  editor_.moveDown();
}
void Workspace::moveRows(int first, int last, int target) {
  Step step(*this, StepKind::MoveRows, last - first + 1);
  editor_.moveRows(first, last, target);
}
void Workspace::newList() {
  Step step(*this, StepKind::NewList);
  editor_.newList();
}
bool Workspace::editFrameOptions(const std::function<FrameOptionsAnswer(const QString&)>& ask) {
  Step step(*this, StepKind::FrameOptions);
  return editor_.editFrameOptions(ask);
}
bool Workspace::replaceWithCapturedFrames(const QString& folder, const QList<FrameRow>& rows, const QString& width,
                                          const QString& height, int count) {
  Step step(*this, StepKind::VideoFrames);
  editor_.replaceFrames(folder, rows, width, height, count);
  // Best is switched on only when it is not already chosen and some frame is below the classic
  // delay floor. Because the nested setBest Step folds into this one, a single undo restores both
  // the frames and the encoder. The result tells whether the encoder was switched.
  if (options_.best ||
      std::none_of(rows.begin(), rows.end(), [](const FrameRow& r) { return BelowClassicDelayFloor(r.delay); }))
    return false;
  setBest(true);
  return true;
}

QString Workspace::switchedToBestText() const {
  return language() == Language::English
             ? QStringLiteral("These frames are shorter than the Classic encoder's 100 ms, so the encoder is now Best, "
                              "which keeps their times. Undo goes back to Classic.")
             : QString::fromUtf8("Diese Bilder sind kürzer als die 100 ms des klassischen Kodierers, darum ist der "
                                 "Kodierer jetzt „Beste“, der ihre Zeiten einhält. Rückgängig stellt „Klassisch“ "
                                 "wieder her.");
}

void Workspace::addDroppedFiles(const QStringList& files) {
  Step step(*this, StepKind::DropFiles);
  editor_.addOrOpenFiles(prompter_, files, state_.DefaultDelay);
}
void Workspace::setFolderText(const QString& t) {
  Step step(*this, StepKind::Folder);
  editor_.setFolderText(t);
}
void Workspace::setWidthText(const QString& t) {
  Step step(*this, StepKind::Width);
  editor_.setWidthText(t);
}
void Workspace::setHeightText(const QString& t) {
  Step step(*this, StepKind::Height);
  editor_.setHeightText(t);
}
void Workspace::setCountText(const QString& t) {
  Step step(*this, StepKind::Count);
  editor_.setCountText(t);
}

void Workspace::applyLanguage() {
  // Everything derived from the language is recomputed here: help file, editor texts, web site and
  // messages.
  helpFile_ = HelpFilePath(language());
  editor_.language = language();
  webSiteUrl_ = WebSiteAddress(language());
  texts_ = MessageTextsFor(language());
}

// The order matters: the settings folder must exist before the INI names are set, the window
// settings give the encoder choice, and the language is set from the system name before the
// settings are loaded. A folder that cannot be made, or a failing load, is reported and gives
// false.
bool Workspace::start(const QString& systemLanguageName) {
  state_.PreviewHtmlFile.clear();
  state_.UpdateReplyFile.clear();
  editor_.ClearGrid();
  state_.LangEnglish = 1;
  state_.DefaultDelay = QStringLiteral("500");
  state_.DefaultFolder.clear();
  state_.ExeFileName = executableFileName();
  const QString folder = applicationDataFolder() + pathSeparator() + QStringLiteral("gifanidat") + pathSeparator();
  state_.UpdateReplyFile = temporaryFolder() + pathSeparator() + QFileInfo(state_.ExeFileName).completeBaseName() +
                           QStringLiteral(".dat");
  if (!QFileInfo(folder).isDir()) {
    // The config home itself may be missing on a fresh account, so the whole path is made.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
    if (ec || !QFileInfo(folder).isDir()) {
      prompter_.message(MessageKind::Error,
                        QStringLiteral("Cannot create the settings folder \"%1\": %2")
                            .arg(folder, ec ? QString::fromStdString(ec.message()) : QStringLiteral("not a folder")));
      return false;
    }
  }
  state_.SettingsFile = folder + QStringLiteral("framora.ini");
  windowSettingsFile_ = folder + QStringLiteral("framora-window.ini");
  {
    GifOptions o = options_;
    const QSettings kept(windowSettingsFile_, QSettings::IniFormat);
    o.best = kept.value(QStringLiteral("build/encoder")).toString() == QLatin1String("best");
    // Quality falls back to kDefaultBestQuality and is clamped to 0 to kLosslessQuality; a missing
    // or unreadable maximum size becomes 0.
    o.quality = std::clamp(kept.value(QStringLiteral("build/quality"), kDefaultBestQuality).toInt(), 0, kLosslessQuality);
    o.maxBytes = parseByteSize(kept.value(QStringLiteral("build/max_size")).toString()).value_or(0);
    setOptions(o);
  }
  if (SystemNameMeansGerman(systemLanguageName)) state_.LangEnglish = 0;
  try {
    LoadSettings(state_, settingsFile_, temporaryFolder());
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(language()));
    return false;
  }
  return true;
}

void Workspace::loadSettings() {
  try {
    LoadSettings(state_, settingsFile_, temporaryFolder());
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(language()));
  }
}

void Workspace::close() {
  // The encoder choice is kept across starts (written here, not at every change or undo step).
  if (!windowSettingsFile_.isEmpty()) {
    QSettings kept(windowSettingsFile_, QSettings::IniFormat);
    kept.setValue(QStringLiteral("build/encoder"), options_.best ? QStringLiteral("best") : QStringLiteral("classic"));
    kept.setValue(QStringLiteral("build/quality"), options_.quality);
    // A maximum size of 0 is written as an empty text, which start reads back as 0.
    kept.setValue(QStringLiteral("build/max_size"), options_.maxBytes ? byteSizeText(options_.maxBytes) : QString());
  }
  try {
    // A failing save skips removing the preview and reply files, since they sit inside the same
    // try.
    SaveSettings(state_, settingsFile_);
    if (!state_.PreviewHtmlFile.isEmpty()) QFile::remove(state_.PreviewHtmlFile);
    if (!state_.UpdateReplyFile.isEmpty()) QFile::remove(state_.UpdateReplyFile);
  } catch (...) {
    // Closing reports nothing.
  }
}

} // namespace framora
