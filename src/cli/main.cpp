// framora-cli: the GIF production commands of Framora Pro without a window.
//   build   frame pictures (or a template) -> animated GIF, same rules as "Create animated GIF"
//   split   animated GIF -> img<n>.bmp frame files + template.csv, same files as "Load GIF"
//   info    what a GIF file holds, as text or JSON
//   extract video -> avframe<nn>.bmp frame files (+ a template), same files as the video window
//   record  X11 screen region -> rec<nnnn>.png frame files (+ a template), same files as the recorder
// One file per command (*Command.cpp); Arguments and Console hold what they share.
#include "cli/Commands.h"
#include "cli/Console.h"
#include "platform/Version.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Printed to stdout for --help and to stderr when no command is given; it lists the commands,
// their options, the ranges of their values and the exit codes of the command line.
const char* const kUsage =
    "Usage:\n"
    "  framora-cli build [--delay MS] [--disposal N] [--no-loop | --loops N] [--no-optimize]\n"
    "                    [--transparent RRGGBB] [--size WxH] [--threads N]\n"
    "                    [--best | --palette octree|best | --shrink] [--fps N]\n"
    "                    [--quality N] [--max-size SIZE] -o OUT.gif [--] FRAME...\n"
    "  framora-cli build --template FILE.csv [--no-loop | --loops N] [--no-optimize] [--transparent RRGGBB]\n"
    "                    [--threads N] -o OUT.gif\n"
    "  framora-cli build [--quality N] [--lossless] ... -o OUT.webp|.apng|.png|.mp4|.webm ...\n"
    "  framora-cli build [SHAPING...] [--save-project FILE.framora] ... -o OUT ...\n"
    "  framora-cli build --project FILE.framora [--threads N] -o OUT\n"
    "  framora-cli split [--raw] IN.gif -o DIR\n"
    "  framora-cli info [--json] FILE.gif|.webp|.apng|.png\n"
    "  framora-cli extract VIDEO -o DIR [--max N] [--template FILE.csv]\n"
    "  framora-cli record --region WxH+X+Y [--fps N] [--seconds S] [--cursor] [--format png|bmp]\n"
    "                     [--backend portal|x11] -o DIR [--template FILE.csv]\n"
    "  framora-cli --help | --version\n"
    "\n"
    "build    Makes an animated GIF from pictures (BMP, GIF, PNG, JPEG, TIFF, ICO) with the rules\n"
    "         of \"Create animated GIF\": delays in milliseconds (a whole number, default 500)\n"
    "         become hundredths of a second between 10 and 5000, with a warning when clamped;\n"
    "         disposal (a whole number) 1..3 is kept, anything else becomes 0; loops forever\n"
    "         unless --no-loop (--loops N: N more times, 0..65535); colour maps are merged into one global map unless --no-optimize;\n"
    "         --transparent makes that colour transparent. The size (1..65535 each way) defaults\n"
    "         to the largest picture. --threads N (1..256) loads frames on N threads; the\n"
    "         default is one per core. An output of no format below gets .gif. A template\n"
    "         (the CSV files of the program) gives folder, frames, delays, disposals and size\n"
    "         instead. Frame names after -- may start with a dash.\n"
    "         --best writes with the second GIF writer: smaller files of higher quality. It\n"
    "         builds one palette from the colours the clip changes to (a first pass over the\n"
    "         frames) and gives a frame its own only at a scene change, dithers so that still\n"
    "         areas stay still, writes each frame as the rectangle that changed (unchanged\n"
    "         pixels transparent where that is smaller), merges frames that change nothing,\n"
    "         and keeps delays from 20 ms to the hundredth with the rounding carried.\n"
    "         --palette octree|best and --shrink choose parts of it: --palette best alone\n"
    "         writes whole frames; --shrink alone keeps the classic colour reduction.\n"
    "         With --best, --quality N (0..100, default 100 lossless) lets the compression\n"
    "         write nearby colours where that saves more than the error costs; --max-size SIZE\n"
    "         (bytes, K/KB = 1000, M/MB = 1000000: 2MB) writes the highest quality that fits, or\n"
    "         nothing, with the size reached, when even quality 0 does not.\n"
    "         --fps N (1..50) gives every frame 1000/N ms instead of --delay and uses the\n"
    "         second writer (--palette octree unless --best or --palette best).\n"
    "         -o OUT.webp, .apng, .png (APNG), .mp4 or .webm writes that format through FFmpeg\n"
    "         instead, in true colour, delays kept in ms (1..50000): WebP and APNG keep alpha\n"
    "         and the loop; MP4 (H.264) and WebM (VP9) play at a constant rate that keeps the\n"
    "         delays where it can. --quality N (0..100) for WebP (default 75), MP4 and WebM (default: CRF\n"
    "         23 and 31); --lossless makes a lossless WebP.\n"
    "         SHAPING edits the animation on its way to any output, never the frame files, in\n"
    "         this order: trim -> duplicates and frame rate -> reverse and yo-yo -> speed ->\n"
    "         crop -> rotate and flip -> resize -> caption:\n"
    "           --trim A:B          keep frames A to B (counted from 1, inclusive)\n"
    "           --dedupe[=T]        drop a frame equal to the last one kept (T 1..255: no channel\n"
    "                               differs by more than T); its delay goes to that one\n"
    "           --max-fps N         at most N frames a second (1..1000); a dropped frame's delay\n"
    "                               goes to the frame kept before it\n"
    "           --reverse, --yoyo   play backwards; forward then back without repeating the ends\n"
    "           --speed F           0.25..4 (2: every delay halved, the rounding carried)\n"
    "           --crop WxH+X+Y      a rectangle of the picture (the size above, or the largest frame)\n"
    "           --rotate 90|180|270 clockwise; --flip h|v\n"
    "           --resize WxH|W|xH|P%  W or xH keeps the aspect; --resampler lanczos3 (default),\n"
    "                               bicubic, bilinear, area or nearest (pixel art)\n"
    "           --caption TEXT      drawn in true colour before the colour reduction, with\n"
    "                               --caption-size N (pixels, default 32), --caption-colour RRGGBB\n"
    "                               (default FFFFFF, black outline), --caption-position top|bottom\n"
    "         The output's size is the edited size. A value out of range exits 64 naming it.\n"
    "         --save-project writes the frames, options, encoder and edits as a project file\n"
    "         (JSON) once the output is written; --project builds one (the same bytes again).\n"
    "split    Writes every frame of an animated GIF as DIR/img<n>.bmp and DIR/template.csv\n"
    "         listing them with their delays in ms. A GIF of full, opaque frames gives the\n"
    "         frames' own 8-bit pictures with their disposal. When a frame is smaller than the\n"
    "         logical screen, lies at an offset or is transparent, every frame is written as it\n"
    "         is seen, composed on the logical screen (8 bits when it has at most 256 colours,\n"
    "         else 24), with disposal 0, so that build --template gives the same animation;\n"
    "         pixels a viewer sees through get a colour no drawn pixel has (the first frame's\n"
    "         transparent colour where it is free). What the template cannot hold, that colour\n"
    "         and a loop count other than forever, is printed as the build options to use.\n"
    "         --raw writes the stored frames instead (their own size, not composed).\n"
    "info     Version, logical screen size as stored (and the canvas grown to hold the frames\n"
    "         when that is larger), loop count (none, or the stored number; 0 = forever) and per\n"
    "         frame position, size, delay (hundredths), disposal, transparent index and colour\n"
    "         table size. --json prints one object: screen_width, screen_height, canvas_width\n"
    "         and canvas_height (only when the canvas differs from the screen), loop,\n"
    "         frames [{left, top, width, height, delay, disposal, transparent_index, colors}].\n"
    "         A WebP or (A)PNG file gives format, size, loop (0 = forever, 1 = plays once) and\n"
    "         each frame's delay in ms; --json: format, width, height, loop, frames [{delay_ms}].\n"
    "extract  Writes the frames of a video (AVI, MP4, MKV, WebM, MOV, MPEG) as DIR/avframe01.bmp, ...\n"
    "         (24 bits, the video's size), like the video window. stdout gets six info lines (file,\n"
    "         height, width, run time, frames, suggested delay in ms), then one frame path per line.\n"
    "         At most N frames (1..500, default 500), with a warning when the video has more.\n"
    "         --template also writes FILE.csv listing the frames with the suggested delay and\n"
    "         disposal 0, ready for build --template.\n"
    "record   Records a region of the screen as DIR/rec0001.png, ... (lossless; --format bmp\n"
    "         for BMP files): in a Wayland session through the desktop portal (the desktop may\n"
    "         ask once; its permission is kept in framora-window.ini beside the settings), else\n"
    "         the X11 screen $DISPLAY through FFmpeg's x11grab; --backend portal|x11 chooses.\n"
    "         N frames per second (1..60, default 15), with the mouse pointer when --cursor is\n"
    "         given, for S seconds (decimals allowed) or until Ctrl+C. stdout gets one frame path\n"
    "         per line at the end,\n"
    "         stderr the frame count, recorded time and frames missed. --template also writes\n"
    "         FILE.csv with each frame's delay from its real capture time and the region's size,\n"
    "         ready for build --template. A full disk stops the recording and keeps the frames\n"
    "         written (exit 1). Frame files already in DIR are not overwritten (exit 1).\n"
    "\n"
    "The output folder -o of split, extract and record is created with its parents when missing.\n"
    "\n"
    "Exit codes: 0 done, 1 failed, 2 an input file could not be read, 3 done, but an input\n"
    "file was damaged (cut short or bad data; a warning names it), 64 bad command line.\n";

// Dispatches the arguments that follow the program name: the first is the command, the rest go to
// its runner. Help and version are answered here, before any option is parsed, and the result is
// the process exit code.
int runCommand(QStringList args) {
  using namespace framora;
  using namespace framora::cli;
  // No arguments at all is a usage error, so the text goes to stderr rather than stdout.
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return ExitUsage;
  }
  // takeFirst removes the command, so a runner receives only its own options and file names.
  const QString command = args.takeFirst();
  // Help asked for as the command itself goes to stdout and exits with success, unlike the
  // no-argument case.
  if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
    std::fputs(kUsage, stdout);
    return ExitOk;
  }
  // Recognised only as the command; a --version after a command is left to that command's parser.
  if (command == QLatin1String("--version")) {
    std::printf("framora-cli %s\n", GetFileVersionText().toLocal8Bit().constData());
    return ExitOk;
  }
  // A --help anywhere among the options also prints the usage, but only before a "--": indexOf
  // gives -1 when there is none, and mid(0, -1) is then the whole list. So "split --help" prints
  // the usage, while in "build -o a.gif -- --help" the --help stays a frame name.
  if (args.mid(0, args.indexOf(QLatin1String("--"))).contains(QLatin1String("--help"))) {
    std::fputs(kUsage, stdout);
    return ExitOk;
  }
  // Each runner parses its own options and returns its own exit code.
  if (command == QLatin1String("build")) return runBuild(args);
  if (command == QLatin1String("split")) return runSplit(args);
  if (command == QLatin1String("info")) return runInfo(args);
  if (command == QLatin1String("extract")) return runExtract(args);
  if (command == QLatin1String("record")) return runRecord(args);
  // Any other word, including a misspelt command or an option given before the command, is a usage
  // error that names it.
  return usageError(QStringLiteral("unknown command \"%1\"").arg(command));
}

} // namespace

// Captions are drawn with Qt's text rendering, whose fonts come only with a QGuiApplication: a
// build that may draw one (--caption, or a project) gets one on the "offscreen" platform, which
// needs no display; everything else runs on QtCore alone.
bool drawsText(int argc, char** argv) {
  // Scans the raw argv before any Qt application exists, so plain C string comparisons are used;
  // index 0 is the program name and is skipped.
  for (int i = 1; i < argc; ++i) {
    // Everything after "--" is a frame name, so a picture file called --caption does not count.
    if (std::strcmp(argv[i], "--") == 0) return false;
    // The command word is not looked at: any exact --caption or --project before "--" selects the
    // GUI application.
    if (std::strcmp(argv[i], "--caption") == 0 || std::strcmp(argv[i], "--project") == 0) return true;
  }
  return false;
}

// Chooses the application type first, runs the command, then turns output that could not be
// written into a failure.
int main(int argc, char** argv) {
  // One owner for either application type; it lives until main returns, so Qt stays set up for the
  // whole command.
  std::unique_ptr<QCoreApplication> app;
  if (drawsText(argc, argv)) {
    // Set before the QGuiApplication is built, because the platform plugin is chosen when it is
    // constructed; offscreen needs no display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    // Every other run needs neither fonts nor a display, so QtCore alone serves.
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  // arguments() gives the command line as QStrings; the first, the program, is dropped so
  // runCommand sees the command first.
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const int exit = runCommand(args);
  // Output that did not reach its file (a full disk, /dev/full) is a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "framora-cli: error: cannot write the output: %s\n", std::strerror(errno));
    // Only a success or a damaged-input exit becomes failure; a code that already reports a
    // failure, such as 2 or 64, is kept. So a record whose frame paths could not reach stdout
    // exits 1, not 0.
    return exit == framora::cli::ExitOk || exit == framora::cli::ExitDamaged ? framora::cli::ExitFailed : exit;
  }
  return exit;
}
