#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace gk::bench {

// Workstations saving journal documents into one ledger at once, each a process of its own
// through the store path of the journal form: two lines and an open item a document.

// The work of one station process: `documents` documents saved into the GK database `gk`
// (on Storage::current()); prints the time of every save in ms, from its first line to its
// stored end, one a line. Returns the process's exit code.
int runStation(const QString& gk, const QString& name, int documents);

struct StationsRun {
    std::vector<double> saves;    // ms, every save of every station
    std::vector<double> finished; // s from the start, one a station
    double wallSeconds = 0;       // from the first start to the last station's end
    int failed = 0;
};

// Starts `stations` processes `program stationArguments GK NAME DOCUMENTS` at once (the
// program's station mode calls runStation) and waits for them all.
StationsRun runStations(const QString& program, const QStringList& stationArguments, const QString& gk, int stations,
                        int documents);

} // namespace gk::bench
