#include "support/mmdb_fixture.h"

#include "support/process.h"

bool write_mmdb(const std::string &path, int ip_version, const std::string &description,
                const std::vector<MmdbRecord> &records, std::string *error)
{
    RunOptions options;
    for (const MmdbRecord &record : records)
        options.input += std::string(record.network) + "\t" + record.json + "\n";
    options.timeout_seconds = 60;
    RunResult r = run_command("perl",
                              {HOPGLOBE_SOURCE_DIR "/tests/support/write_mmdb.pl", path,
                               std::to_string(ip_version), "Hopglobe-Test", description},
                              options);
    if (error != nullptr)
        *error = r.out + r.err;
    return r.exit_code == 0;
}
