/*
 * Holds the table of mirk's subcommands in the order the help lists them. Each entry pairs the
 * name typed on the command line and its one-line summary with the Setup function that declares
 * its options and returns its action. Subcommands() hands out the static array as a span.
 */
#include "MirkTool/Subcommand.h"

namespace mirk::tool {

namespace {

constexpr Subcommand kSubcommands[] = {
    {"info", "Describe a network: layers, connections, membership functions", SetupInfo},
    {"labels", "Write the default label file of a Mirk network", SetupLabels},
    {"recall", "Recall every row of a data set or CSV file through a network", SetupRecall},
    {"explain", "Show, row by row, the answer of a Mirk network and the rules behind it", SetupExplain},
    {"rules", "Extract the rules of a Mirk network", SetupRules},
    {"mf", "Write a Mirk network's membership functions as an MF list file, or set them", SetupMf},
    {"plot", "Draw a Mirk network's membership functions as an SVG image", SetupPlot},
    {"train", "Learn a Mirk network from a data set or CSV file", SetupTrain},
    {"prune", "Remove a Mirk network's weak rule arcs and the rules left without them", SetupPrune},
    {"export", "Write a Mirk network as an ONNX model", SetupExport},
};

}  // namespace

std::span<const Subcommand> Subcommands() { return kSubcommands; }

}  // namespace mirk::tool
