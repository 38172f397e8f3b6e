// The layers of src/ as the includes draw them: model < db < locate < trace |
// globe | widgets | report < dialogs < app. A folder includes from its own
// folder and from folders of lower layers only, so trace, globe, widgets and
// report never include each other. The core library (the sources given to
// hopglobe_core in the CMake files, and every project header they reach)
// includes no toolkit, X or OpenGL header, and neither does any file of the
// window-free folders.
//
// HOPGLOBE_LAYERS_ROOT names another tree to check instead of this one (a
// copy with a planted breach shows what a failure says).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
// GCC 12 warns of an uninitialised std::function inside <regex>'s own
// automaton when the sanitizers are on; the warning is the compiler's, not
// this file's (the regex code is the library's).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The folders of src/ and their layer; a higher layer may include a lower.
const std::map<std::string, int> LAYERS = {
    {"model", 0},   {"db", 1},     {"locate", 2},  {"trace", 3}, {"globe", 3},
    {"widgets", 3}, {"report", 3}, {"dialogs", 4}, {"app", 5},
};

// Folders whose every file is window-free, whatever library it goes to.
const std::set<std::string> WINDOW_FREE = {"model", "db", "locate", "trace", "report"};

// Headers of the toolkit, the X libraries and OpenGL. GLib is not one of them.
const char *const TOOLKIT_HEADERS[] = {"gtk/", "gdk/", "gdk-pixbuf/", "gtkgl/", "GL/", "GLES",
                                       "EGL/", "X11/", "pango/",      "cairo",  "atk/"};

std::string shown(const fs::path &root, const fs::path &file)
{
    return fs::relative(file, root).generic_string();
}

// The text of a CMake file without its comments.
std::string cmake_text(const fs::path &file)
{
    std::istringstream in(read_file(file.string()));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        size_t hash = line.find('#');
        text += line.substr(0, hash) + "\n";
    }
    return text;
}

// The files given to the target hopglobe_core by add_library and
// target_sources in the top CMakeLists.txt and in those below src/.
std::set<fs::path> core_sources(const fs::path &root)
{
    std::vector<fs::path> lists = {root / "CMakeLists.txt"};
    if (fs::is_directory(root / "src"))
        for (const auto &entry : fs::recursive_directory_iterator(root / "src"))
            if (entry.path().filename() == "CMakeLists.txt")
                lists.push_back(entry.path());
    std::set<fs::path> sources;
    const std::regex call(R"(\b(add_library|target_sources)\s*\(([^)]*)\))");
    const std::regex top_dir(R"(\$\{CMAKE_SOURCE_DIR\})");
    const std::regex this_dir(R"(\$\{CMAKE_CURRENT_SOURCE_DIR\})");
    const std::regex source_file(R"(\.(c|cc|cpp|h|hpp)$)");
    for (const fs::path &list : lists) {
        std::string text = cmake_text(list);
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
            std::istringstream words((*m)[2].str());
            std::string target, word;
            if (!(words >> target) || target != "hopglobe_core")
                continue;
            while (words >> word) {
                word = std::regex_replace(word, top_dir, root.string());
                word = std::regex_replace(word, this_dir, list.parent_path().string());
                if (!std::regex_search(word, source_file))
                    continue; // STATIC, PRIVATE and the like
                fs::path file =
                    fs::path(word).is_absolute() ? fs::path(word) : list.parent_path() / word;
                sources.insert(fs::weakly_canonical(file));
            }
        }
    }
    return sources;
}

struct Include {
    std::string name;
    bool quoted;
    int line;
};

std::vector<Include> includes_of(const fs::path &file)
{
    std::vector<Include> found;
    std::istringstream in(read_file(file.string()));
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        std::smatch m;
        if (std::regex_search(line, m, directive))
            found.push_back({m[2].str(), m[1].str() == "\"", number});
    }
    return found;
}

// The project file an include names: beside the including file, then from
// src/ (how the build's include path finds it). Empty for a system header.
fs::path resolve(const fs::path &root, const fs::path &from, const Include &include)
{
    for (const fs::path &base : {from.parent_path(), root / "src"}) {
        if (!include.quoted && base != root / "src")
            continue;
        fs::path candidate = base / include.name;
        if (fs::is_regular_file(candidate))
            return fs::weakly_canonical(candidate);
    }
    return {};
}

// The folder of src/ that holds file ("" when it is not below src/).
std::string folder_of(const fs::path &root, const fs::path &file)
{
    fs::path rel = fs::relative(file, fs::weakly_canonical(root / "src"));
    if (rel.empty() || *rel.begin() == "..")
        return "";
    return rel.begin()->string();
}

bool toolkit_header(const std::string &name)
{
    for (const char *prefix : TOOLKIT_HEADERS)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Every breach of the layers in the tree at root, one line each.
std::vector<std::string> layer_breaches(const fs::path &given_root)
{
    std::vector<std::string> breaches;
    fs::path root = fs::weakly_canonical(given_root);
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(root / "src")) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".c"))
            files.push_back(fs::weakly_canonical(entry.path()));
    }
    std::sort(files.begin(), files.end());

    // The core: its sources and the project headers they reach.
    std::set<fs::path> sources = core_sources(root);
    if (sources.empty())
        breaches.push_back("no source of hopglobe_core found in the CMake files");
    std::map<fs::path, fs::path> reached_from; // file -> the core file that includes it
    std::vector<fs::path> queue;
    for (const fs::path &source : sources) {
        if (!fs::is_regular_file(source)) {
            breaches.push_back(shown(root, source) +
                               ": a source of hopglobe_core that is not there");
            continue;
        }
        reached_from[source] = fs::path();
        queue.push_back(source);
    }
    while (!queue.empty()) {
        fs::path file = queue.back();
        queue.pop_back();
        for (const Include &include : includes_of(file)) {
            if (toolkit_header(include.name)) {
                std::string how = shown(root, file) + ":" + std::to_string(include.line) +
                                  ": core code includes the toolkit header " + include.name;
                for (fs::path by = reached_from[file]; !by.empty(); by = reached_from[by])
                    how += " (included by " + shown(root, by) + ")";
                breaches.push_back(how);
                continue;
            }
            fs::path target = resolve(root, file, include);
            if (!target.empty() && !reached_from.count(target)) {
                reached_from[target] = file;
                queue.push_back(target);
            }
        }
    }

    for (const fs::path &file : files) {
        std::string own = folder_of(root, file);
        auto own_layer = LAYERS.find(own);
        if (own_layer == LAYERS.end()) {
            breaches.push_back(shown(root, file) + ": src/" + own + " is in no layer");
            continue;
        }
        for (const Include &include : includes_of(file)) {
            // A core file's toolkit header is told above, with its way in.
            if (WINDOW_FREE.count(own) && toolkit_header(include.name) && !reached_from.count(file))
                breaches.push_back(shown(root, file) + ":" + std::to_string(include.line) +
                                   ": src/" + own +
                                   " is window-free but includes the toolkit "
                                   "header " +
                                   include.name);
            fs::path target = resolve(root, file, include);
            if (target.empty())
                continue;
            std::string theirs = folder_of(root, target);
            auto their_layer = LAYERS.find(theirs);
            if (theirs == own)
                continue;
            if (their_layer == LAYERS.end() || their_layer->second >= own_layer->second)
                breaches.push_back(shown(root, file) + ":" + std::to_string(include.line) +
                                   ": src/" + own + " includes " + include.name + " from src/" +
                                   theirs + ", a layer not below its own");
        }
    }

    return breaches;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

TEST(Layering, TheSourceTreeKeepsItsLayers)
{
    const char *other = getenv("HOPGLOBE_LAYERS_ROOT");
    fs::path root = other && *other ? other : HOPGLOBE_SOURCE_DIR;
    std::set<fs::path> core = core_sources(root);
    // The CMake files are read, not a list kept here: a source added to the
    // core is checked from the day it is added.
    EXPECT_TRUE(core.count(fs::weakly_canonical(root / "src/model/host_list.cpp")));
    EXPECT_FALSE(core.count(fs::weakly_canonical(root / "src/app/main_window.cpp")));
    std::vector<std::string> breaches = layer_breaches(root);
    EXPECT_TRUE(breaches.empty()) << joined(breaches);
}

// A small tree of the same shape with one include planted in it.
class PlantedTree {
public:
    PlantedTree()
    {
        put("CMakeLists.txt", "add_library(hopglobe_core STATIC)  # sources below\n"
                              "add_library(hopglobe_gui STATIC)\n"
                              "add_subdirectory(src/model)\n");
        put("src/model/CMakeLists.txt", "target_sources(hopglobe_core PRIVATE\n  list.cpp\n)\n");
        put("src/locate/CMakeLists.txt",
            "target_sources(hopglobe_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/table.cpp)\n"
            "target_sources(hopglobe_gui PRIVATE table_view.cpp)\n");
        put("src/globe/CMakeLists.txt", "target_sources(hopglobe_gui PRIVATE scene.cpp)\n");
        put("src/model/list.h", "#pragma once\n#include <vector>\n");
        put("src/model/list.cpp", "#include \"list.h\"\n#include <glib.h>\n");
        put("src/locate/table.h", "#pragma once\n#include \"model/units.h\"\n");
        put("src/model/units.h", "#pragma once\n");
        put("src/locate/table.cpp", "#include \"locate/table.h\"\n");
        put("src/locate/table_view.cpp", "#include \"table.h\"\n");
        put("src/trace/runner.h", "#pragma once\n");
        put("src/globe/scene.cpp", "#include <GL/gl.h>\n#include \"locate/table.h\"\n");
        put("src/dialogs/form.cpp", "#include \"globe/scene.h\"\n#include \"trace/runner.h\"\n");
        put("src/globe/scene.h", "#pragma once\n");
        put("src/app/main.cpp", "#include \"dialogs/form.h\"\n");
        put("src/dialogs/form.h", "#pragma once\n");
        put("src/widgets/box.h", "#pragma once\n#include <gtk/gtk.h>\n");
        put("src/dialogs/form_box.cpp", "#include \"widgets/box.h\"\n");
        put("src/app/main.h", "#pragma once\n");
    }
    void put(const std::string &name, const std::string &text)
    {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        write_file(dir.file(name), text);
    }
    void add_line(const std::string &name, const std::string &line)
    {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        write_file(dir.file(name), read_file(dir.file(name)) + line + "\n");
    }
    std::string root() const { return dir.path(); }

private:
    TempDir dir;
};

TEST(Layering, EachKindOfBreachIsFoundAndNamed)
{
    ASSERT_TRUE(layer_breaches(PlantedTree().root()).empty())
        << joined(layer_breaches(PlantedTree().root()));
    struct Case {
        const char *file, *line;
        const char *said; // what the one breach line says
    };
    const Case cases[] = {
        // Core sources, named plainly and through a variable.
        {"src/model/list.cpp", "#include <gtk/gtk.h>", "src/model/list.cpp:3: core code includes"},
        {"src/locate/table.cpp", "#include <GL/gl.h>", "src/locate/table.cpp:2: core code"},
        // A header the core reaches, two steps down.
        {"src/model/units.h", "#include <X11/Xlib.h>",
         "src/model/units.h:2: core code includes the toolkit header X11/Xlib.h (included by "
         "src/locate/table.h) (included by src/locate/table.cpp)"},
        {"src/model/list.h", "#include <gdk/gdkkeysyms.h>", "gdk/gdkkeysyms.h"},
        // Upwards, sideways between trace, globe and report, and from src/ at all.
        {"src/model/list.h", "#include \"app/main.h\"",
         "src/model includes app/main.h from src/app"},
        {"src/locate/table_view.cpp", "#include \"dialogs/form.h\"", "from src/dialogs"},
        {"src/locate/table_view.cpp", "#include <gtk/gtk.h>", "src/locate is window-free"},
        {"src/trace/runner.h", "#include \"globe/scene.h\"", "src/trace includes globe/scene.h"},
        {"src/globe/scene.h", "#include \"trace/runner.h\"", "src/globe includes trace/runner.h"},
        {"src/report/route.cpp", "#include \"trace/runner.h\"",
         "src/report includes trace/runner.h"},
        {"src/globe/scene.cpp", "#include \"../dialogs/form.h\"", "from src/dialogs"},
        {"src/globe/scene.cpp", "#include \"widgets/box.h\"", "src/globe includes widgets/box.h"},
        {"src/widgets/box.h", "#include \"trace/runner.h\"", "src/widgets includes trace/runner.h"},
        // A toolkit header in a window-free folder, in a file the core
        // library does not build.
        {"src/trace/runner.h", "#include <gtk/gtk.h>",
         "src/trace/runner.h:2: src/trace is window-free but includes the toolkit header"},
        {"src/extra/tool.cpp", "#include \"model/list.h\"", "src/extra is in no layer"},
    };
    for (const Case &c : cases) {
        PlantedTree tree;
        tree.add_line(c.file, c.line);
        std::vector<std::string> breaches = layer_breaches(tree.root());
        ASSERT_EQ(breaches.size(), 1u) << c.file << " " << c.line << "\n" << joined(breaches);
        EXPECT_NE(breaches[0].find(c.said), std::string::npos) << breaches[0];
    }
}

} // namespace
