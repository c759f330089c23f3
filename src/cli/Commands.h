#pragma once
// The commands of framora-cli, each given the arguments after its command word; each returns
// the process's exit code (cli/Console.h).
//
// src/cli is framora-cli: main.cpp dispatches, one file per command, Arguments parses the
// options, Console holds the exit codes and the prompter that prints boxes to stderr. It runs
// production, framelist and the video extraction core without a window: QtCore, and QtGui for
// captions (a QGuiApplication on the offscreen platform only when one may be drawn, main.cpp).
#include <QStringList>

namespace framora::cli {

int runBuild(const QStringList& argv);    // frame pictures or a template -> animated GIF
int runSplit(const QStringList& argv);    // animated GIF -> img<n>.bmp + template.csv
int runInfo(const QStringList& argv);     // what a GIF file holds, as text or JSON
int runExtract(const QStringList& argv);  // video -> avframe<nn>.bmp (+ a template)
int runRecord(const QStringList& argv);   // X11 screen region -> rec<nnnn>.png (+ a template)

} // namespace framora::cli
