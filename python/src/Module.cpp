// mirk._core: the compiled part of the Python package. The library's
// failures arrive as Python ones with the same message: a refused argument
// (TException, a bad parameter structure) as ValueError, a file that cannot
// be opened or read as OSError naming the file and the line.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <string>

#include "Common/Exceptions.h"
#include "FileHandler/NameCodec.h"
#include "KQmessage/KQML.h"
#include "Network.h"
#include "Training.h"

namespace py = pybind11;
using mirk::python::InArray;
using mirk::python::Names;
using mirk::python::Network;

namespace {

// pybind11 hands each registered translator the pending exception; rethrowing it lets the catch
// clauses sort it by type. An exception no clause matches leaves this function, and pybind11 goes
// on to its other translators.
void Translate(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const mirk::FileTools::Error& e) {
    std::string place = e.GetFileName();
    if (e.GetLine() > 0) place += (place.empty() ? "line " : ":") + std::to_string(e.GetLine());
    const std::string message = place.empty() ? e.GetMessage() : place + ": " + e.GetMessage();
    // A text that is no file is a refused argument.
    PyErr_SetString(e.GetFileName().empty() ? PyExc_ValueError : PyExc_OSError, message.c_str());
  } catch (const mirk::TException& e) {
    // A default-built TException has a null message, which becomes an empty Python message here.
    PyErr_SetString(PyExc_ValueError, e.GetMessage() != nullptr ? e.GetMessage() : "");
  } catch (const mirk::TKQstructure::Error& e) {
    // The parameter structure error carries its text only through what().
    PyErr_SetString(PyExc_ValueError, e.what());
  }
}

// Uses exactly the four keys NamesFrom accepts, so a dict returned by readable_names or
// read_label_text can be passed back as names.
py::dict NamesDict(const Names& names) {
  py::dict d;
  d["inputs"] = names.inputs;
  d["conditions"] = names.conditions;
  d["outputs"] = names.outputs;
  d["actions"] = names.actions;
  return d;
}

// Lists left out stay empty: the default names of their kind.
Names NamesFrom(const py::dict& d) {
  // A key left out gives an empty list. A value that is not a sequence of strings makes the cast
  // throw.
  const auto list = [&](const char* key) {
    return d.contains(key) ? d[key].cast<std::vector<std::string>>() : std::vector<std::string>();
  };
  // Every key is checked before any list is read, so a misspelt key such as 'input' raises
  // ValueError. Otherwise it would be dropped silently and leave that kind with its default names.
  for (const auto& item : d) {
    const auto key = item.first.cast<std::string>();
    if (key != "inputs" && key != "conditions" && key != "outputs" && key != "actions") {
      throw py::value_error("names are 'inputs', 'conditions', 'outputs' and 'actions', not '" + key + "'");
    }
  }
  return {list("inputs"), list("conditions"), list("outputs"), list("actions")};
}

// The library reports a non-class token with a false return, not an exception, so Python gets
// None.
py::object SplitClassOutput(const std::string& token) {
  std::string column, className;
  if (!mirk::SplitClassOutputName(token, column, className)) return py::none();
  return py::make_tuple(column, className);
}

}  // namespace

// The translator is registered once for the module and covers every binding below it.
PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled core of the mirk package; use the names mirk exports.";
  py::register_exception_translator(Translate);

  // Pickling goes through the network file's text: the state is ToText() and FromText rebuilds it.
  // An unpickled network therefore starts with no idle recall copies and a fresh weight version.
  // On recall, everything after X is keyword-only.
  py::class_<Network>(m, "Network",
                      "A Mirk network: recall of numpy rows, structure, weights, rules. Pickles as its "
                      "network file's text.")
      .def_static("load", &Network::Load, py::arg("path"), "The Mirk network of a network file.")
      .def_static("from_text", &Network::FromText, py::arg("text"), "The Mirk network of a network file's text.")
      .def("to_text", &Network::ToText, "The network file's text.")
      .def("save", &Network::Save, py::arg("path"), "Writes the network file.")
      .def_property_readonly("n_inputs", &Network::Inputs)
      .def_property_readonly("n_outputs", &Network::Outputs)
      .def_property_readonly("n_rules", &Network::Rules)
      .def_property_readonly("input_mf", &Network::InputMF)
      .def_property_readonly("output_mf", &Network::OutputMF)
      .def("recall", &Network::Recall, py::arg("X"), py::kw_only(), py::arg("threads") = 1,
           "The outputs (rows, n_outputs) of rows X (rows, n_inputs), each bit for bit the network's "
           "recall of its row, on `threads` threads (the same bits for every count). Any thread may "
           "recall at the same time.")
      .def("explain", &Network::Explain, py::arg("X"),
           "Per row of X the values of the layers: a dict of 2-D arrays 'conditions' (memberships), "
           "'rules' (firing strengths), 'actions' and 'outputs'.")
      .def("weights", &Network::Weights, py::arg("layer"),
           "Weight layer 1 (condition centres), 2 (conditions x rules), 3 (rules x actions) or 4 "
           "(action centres), as a copy.")
      .def("exists", &Network::Exists, py::arg("layer"), "Where the layer's arcs exist (not pruned).")
      .def("trainable", &Network::Trainable, py::arg("layer"), "Where training may change the layer's weights.")
      .def("set_weights", &Network::SetWeights, py::arg("layer"), py::arg("weights"),
           "Writes the layer's trainable weights from an array shaped as weights(layer) gives it; frozen "
           "and pruned ones keep their values, as training keeps them.")
      .def(
          "rules",
          [](const Network& n, const std::optional<py::dict>& names, double threshold) {
            // None gives nullopt, so RuleTexts uses the generated default labels. Any dict, even
            // an empty one, takes the readable path, where membership functions are named by the
            // order of their centres.
            return n.RuleTexts(names ? std::optional<Names>(NamesFrom(*names)) : std::nullopt, threshold);
          },
          py::arg("names") = py::none(), py::arg("threshold") = 0.0,
          "The rules as `mirk rules` prints them, one text a rule (the network's weights read balanced, "
          "arcs of weight at most threshold left out): in the readable names of names (as for "
          "readable_names), or the default names (InputA, ..., A, B, ...) without them.")
      .def(
          "readable_names",
          [](const Network& n, const py::dict& names) { return NamesDict(n.ReadableNames(NamesFrom(names))); },
          py::arg("names") = py::dict(),
          "The names of names (a dict of lists 'inputs', 'conditions', 'outputs', 'actions' of label "
          "tokens, any left out), decoded: membership functions not named are named by the order of "
          "their centres (low, medium, high; no, yes for a class output).")
      .def(
          "label_text", [](const Network& n, const py::dict& names) { return n.LabelText(NamesFrom(names)); },
          py::arg("names") = py::dict(), "The label file of these names, as mirk keeps it beside the network.")
      .def(
          "read_label_text", [](const Network& n, const std::string& text) { return NamesDict(n.ReadLabelText(text)); },
          py::arg("text"), "The tokens of a label file's text that fits the network.")
      .def("to_onnx", &Network::ToOnnx, "The bytes of an ONNX model (input X, output Y) that recalls the network.")
      .def(py::pickle([](const Network& n) { return n.ToText(); },
                      [](const std::string& text) { return Network::FromText(text); }));

  // The codec functions are bound directly; their failures reach Python through Translate.
  m.def("encode_name", &mirk::EncodeName, py::arg("name"), "A name as a label file's token: %XX for special bytes.");
  m.def("decode_name", &mirk::DecodeName, py::arg("token"), "The name a label file's token stands for.");
  m.def("class_output_name", &mirk::ClassOutputName, py::arg("column"), py::arg("class_name"),
        "The token of a class output: the column and the class joined by the class mark.");
  // Goes through the wrapper so a token that is not a class output returns None instead of a pair.
  m.def("split_class_output_name", &SplitClassOutput, py::arg("token"),
        "(column, class) of a class output's token, decoded; None for another output.");

  // kw_only after Y_validation makes every option from shape on keyword-only, so only X, Y and the
  // validation pair may be passed by position.
  m.def(
      "train",
      [](const InArray& x, const InArray& y, const std::optional<InArray>& xValidation,
         const std::optional<InArray>& yValidation, std::optional<mirk::python::ShapeCounts> shape, std::string method,
         std::string error, int epochs, int patience, int restarts, std::uint32_t seed, double holdout,
         double learningRate, int batch, int memory, double initRange, std::optional<std::string> penalty,
         bool freeEnds, bool exact, int threads, bool allArcs) {
        // Aggregate initialisation fills TrainSettings by position, so this list must follow the
        // field order of the struct. Several neighbouring fields share a type, and a reordering
        // would swap values without a compile error.
        mirk::python::TrainSettings s{std::move(shape), std::move(method), std::move(error), epochs, patience,
                                      restarts, seed, holdout, learningRate, batch, memory, initRange,
                                      std::move(penalty), freeEnds, exact, threads, allArcs};
        // Train releases the interpreter lock itself for the long part.
        return mirk::python::Train(x, y, xValidation, yValidation, s);
      },
      py::arg("X"), py::arg("Y"), py::arg("X_validation") = py::none(), py::arg("Y_validation") = py::none(),
      py::kw_only(), py::arg("shape") = py::none(), py::arg("method") = "lbfgs", py::arg("error") = "squares",
      py::arg("epochs") = 3000, py::arg("patience") = 100, py::arg("restarts") = 1, py::arg("seed") = 1,
      py::arg("holdout") = 0.2, py::arg("learning_rate") = 0.01, py::arg("batch") = 32, py::arg("memory") = 10,
      py::arg("init_range") = 1.0, py::arg("penalty") = py::none(), py::arg("free_ends") = false,
      py::arg("exact") = false, py::arg("threads") = 1, py::arg("all_arcs") = false,
      "Trains a network for rows X and targets Y as `mirk train` does with the same options: shape "
      "(input_mf, rules, output_mf) or None to choose it, penalty or None for a decay chosen for the data, "
      "holdout the share of rows that validates when no validation rows are given, all_arcs to keep "
      "every rule arc; returns (network, summary).");
}
