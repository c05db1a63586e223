/*
 * Writes the recorder's stubs of every gl*, glu* and glut* function (and GLUT's
 * font handles) that the GL, GLU and freeglut headers declare, so the tests
 * link whatever of them the program calls:
 *
 *   gl_recorder_make_stubs OUT.cpp OWN.cpp HEADER...
 *
 * Each stub records its name and its numeric arguments, widened to double, and
 * returns zero; pointers, arrays, callbacks and handles are not recorded. Functions and
 * handles that OWN.cpp defines itself (at the start of a line) are left to it.
 * The stubs include the same headers, so a prototype read wrongly fails to
 * compile against the header's own declaration.
 */
#include <cctype>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* Types recorded as numbers; anything else (a pointer, a handle, a callback) is not */
const std::set<std::string> NUMERIC = {
    "GLenum",  "GLboolean", "GLbitfield", "GLbyte",    "GLshort",   "GLint",          "GLsizei",
    "GLubyte", "GLushort",  "GLuint",     "GLfloat",   "GLclampf",  "GLdouble",       "GLclampd",
    "GLint64", "GLuint64",  "GLintptr",   "GLsizeiptr", "int",      "unsigned int",   "unsigned",
    "float",   "double",    "short",      "long",      "char",      "unsigned char",  "unsigned short",
};

/* Words of a prototype that are neither its return type nor its name */
const std::set<std::string> NOT_TYPE = {"GLAPI", "FGAPI", "GLAPIENTRY", "APIENTRY", "FGAPIENTRY", "extern"};

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\n"), b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

/* Runs of white space as one space */
std::string squeeze(const std::string &s)
{
    std::string out;
    for (char c : s) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    return trim(out);
}

/* The parameters of a list split at its top-level commas */
std::vector<std::string> split_parameters(const std::string &list)
{
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : list) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!trim(cur).empty() && trim(cur) != "void")
        out.push_back(trim(cur));
    return out;
}

struct Parameter {
    std::string text; /* as declared, a number named a<i>, anything else unnamed */
    bool numeric;
    std::string name;
};

/* One parameter as the stub declares it: "GLfloat red" becomes "GLfloat a0" (recorded),
 * "const GLfloat *v" becomes "const GLfloat *", "void (* callback)(int)" "void (*)(int)" */
Parameter rename(const std::string &p, size_t i)
{
    const std::string name = "a" + std::to_string(i);
    std::smatch m;
    if (std::regex_search(p, m, std::regex("\\(\\s*\\*\\s*[A-Za-z0-9_]*\\s*\\)"))) /* a callback */
        return {m.prefix().str() + "(*)" + m.suffix().str(), false, name};
    if (std::regex_search(p, m, std::regex("[A-Za-z_][A-Za-z0-9_]*\\s*(\\[[^\\]]*\\])$"))) /* an array */
        return {m.prefix().str() + m[1].str(), false, name};
    std::string type = p;
    if (std::regex_search(p, m, std::regex("^(.*[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)$")) &&
        squeeze(m[1].str()) != "const" && squeeze(m[1].str()) != "unsigned")
        type = m[1].str();
    std::string bare = squeeze(std::regex_replace(type, std::regex("\\bconst\\b"), ""));
    const bool numeric = NUMERIC.count(bare) > 0;
    return {squeeze(type) + (numeric ? " " + name : ""), numeric, name};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::cerr << "usage: " << argv[0] << " OUT.cpp OWN.cpp HEADER...\n";
        return 2;
    }
    std::set<std::string> own, done;
    {
        std::istringstream lines(read_file(argv[2]));
        const std::regex defined("^[A-Za-z_][A-Za-z0-9_ \\t\\*]*?\\b(gl[A-Za-z0-9_]*)\\s*[(=;]");
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, defined))
                own.insert(m[1].str());
        }
    }
    std::ostringstream out;
    out << "/* Written by gl_recorder_make_stubs from the GL, GLU and freeglut headers. */\n"
        << "#include \"gl_recorder.h\"\n\n#include <GL/freeglut.h>\n#include <GL/glu.h>\n\n"
        << "void gl_recorder_record(const char *name, std::vector<double> args);\n\n";
    const std::regex proto("\\b(?:GLAPI|FGAPI)\\s([^;{}#]*?)\\b(gl[A-Za-z0-9_]*)\\s*\\(([^;{}#]*)\\)\\s*;");
    const std::regex font("\\bextern\\s+void\\s*\\*\\s*(glut[A-Za-z0-9_]*)\\s*;");
    std::vector<std::string> fonts;
    int stubs = 0;
    for (int a = 3; a < argc; ++a) {
        const std::string text = read_file(argv[a]);
        if (text.empty()) {
            std::cerr << argv[0] << ": cannot read " << argv[a] << "\n";
            return 1;
        }
        for (std::sregex_iterator it(text.begin(), text.end(), font), end; it != end; ++it) {
            const std::string name = (*it)[1].str();
            if (!own.count(name) && done.insert(name).second)
                out << "void *" << name << " = nullptr;\n";
        }
        for (std::sregex_iterator it(text.begin(), text.end(), proto), end; it != end; ++it) {
            const std::string name = (*it)[2].str();
            if (own.count(name) || !done.insert(name).second)
                continue;
            std::string ret;
            std::istringstream words(squeeze((*it)[1].str()));
            for (std::string w; words >> w;)
                if (!NOT_TYPE.count(w))
                    ret += (ret.empty() ? "" : " ") + w;
            std::string params, record = "{";
            const std::vector<std::string> list = split_parameters(squeeze((*it)[3].str()));
            for (size_t i = 0; i < list.size(); ++i) {
                const Parameter p = rename(list[i], i);
                params += (i ? ", " : "") + p.text;
                if (p.numeric)
                    record += std::string(record.size() > 1 ? ", " : "") + "double(" + p.name + ")";
            }
            record += "}";
            out << "extern \"C\" " << ret << " " << name << "(" << params << ")\n{\n"
                << "    gl_recorder_record(\"" << name << "\", " << record << ");\n";
            if (ret != "void")
                out << "    return {};\n";
            out << "}\n";
            ++stubs;
        }
    }
    if (stubs == 0) {
        std::cerr << argv[0] << ": no prototypes found in the headers\n";
        return 1;
    }
    std::ofstream file(argv[1]);
    file << out.str();
    return file ? 0 : 1;
}
