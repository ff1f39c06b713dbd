// Writes the seed inputs of one fuzzing harness into a folder, one file per
// input named by its position; scripts/run-fuzz starts each fuzzer from them.
//
//   fuzz_seeds <protocol|xml|parser|state> <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/SeedCorpus.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <protocol|xml|parser|state> <folder>\n", argv[0]);
        return 2;
    }
    const std::string harness = argv[1];
    std::vector<fuzz::Seed> seeds;
    if (harness == "protocol") {
        seeds = fuzz::protocolSeeds(ZELKOR_SOURCE_DIR);
    } else if (harness == "xml") {
        seeds = fuzz::xmlSeeds(ZELKOR_SOURCE_DIR);
    } else if (harness == "parser") {
        seeds = fuzz::parserSeeds(ZELKOR_SOURCE_DIR);
    } else if (harness == "state") {
        seeds = fuzz::stateSeeds(ZELKOR_SOURCE_DIR);
    } else {
        std::fprintf(stderr, "unknown harness %s\n", argv[1]);
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
        out.write(seeds[i].bytes.data(), static_cast<std::streamsize>(seeds[i].bytes.size()));
    }
    std::printf("%zu %s seeds in %s\n", seeds.size(), harness.c_str(), argv[2]);
    return 0;
}
