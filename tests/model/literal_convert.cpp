// literal_convert FILE: converts FILE in place with the literal engine and
// prints the counts left, for end-to-end tests that compare a program's
// result with the yardstick's.
#include <cstdio>
#include <exception>

#include "base/pathtext.h"
#include "model/literal_engine.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: literal_convert FILE\n", stderr);
        return 2;
    }
    try {
        const auto path = brennick::base::PathFromUtf8(argv[1]);
        brennick::ConvertHooks hooks;
        hooks.showCounts = [](const brennick::ReferenceCounts& counts) {
            return brennick::TotalOf(counts);
        };
        brennick::literal::RunConvert(path, hooks);
        const brennick::ReferenceCounts left = brennick::literal::CountReferences(path);
        std::printf("%d %d %d\n", left.Rocket, left.Bomb, left.DropTank);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "literal_convert: %s\n", error.what());
        return 1;
    }
}
