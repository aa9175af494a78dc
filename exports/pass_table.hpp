#pragma once
// The pass table and the alarm table of the batch (--passes, --alarms): CSV files in the form of
// the CSV table (";" after every field, CR LF), named after it with "_passes" and "_alarms"
// (pass.kss => pass_passes.csv, pass_alarms.csv) and never replacing a file the decoder did not
// write. Both are made while the records stream by, keeping nothing but the open passes.
//   satellite;start UTC;end UTC;beacons;expected;completeness %;resets;alarms;
//     OBDH Temperature min;OBDH Temperature max;OBDH Temperature mean;...;sources;\r\n
//   PELIKO-5;2022-07-20 10:00:00.000;2022-07-20 10:09:50.000;55;60;91.7;0;1;18;23;20.4;...;
//     "127.0.0.1:8001;/dev/ttyUSB0";\r\n
// The last column names the receivers that heard the pass live, ";" between them, in double
// quotes as the CSV table quotes a text holding its separator; it is empty for a pass read from
// files, whose beacons name no receiver.
//
//   time UTC;satellite;channel;value;from;to;\r\n
//   2022-07-20 10:04:10.000;PELIKO-5;OBDH Temperature;21;normal;yellow;\r\n

#include <string>
#include <string_view>

#include "core/channel_limits.hpp"
#include "core/pass_tracker.hpp"
#include "core/session.hpp"
#include "exports/record_file.hpp"

namespace exports {

// `path` with `suffix` put before its file name's extension: ("/d/pass.kss", "_passes") =>
// "/d/pass_passes.kss", the name the tables are then named after as any export is.
std::string SuffixedPath(std::string_view path, std::string_view suffix);

// The pass table of the records given to it; `limits` count each pass's alarms. `session`
// (its regional date form, for the reception times) must outlive the writer.
RecordFormat PassTableFormat(const core::Session& session, const core::LimitTable& limits,
                             double gap_seconds = core::kDefaultPassGapSeconds);

// One line per level change of any channel with limits.
RecordFormat AlarmTableFormat(const core::Session& session, const core::LimitTable& limits);

// One pass's row, CR LF included.
void AppendPassRow(std::string& out, const core::PassSummary& pass);

}  // namespace exports
