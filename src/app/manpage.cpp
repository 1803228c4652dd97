#include "app/manpage.hpp"

#include <sstream>
#include <vector>

namespace dr::app {

namespace {

// Text as troff reads it: backslashes escaped, hyphens kept as hyphens (so an option can
// be searched for and copied), and no line taken for a request.
std::string roff(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string trim(const std::string& s) {
    auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// "  --level forest|desert  the level ..." -> {"--level forest|desert", "the level ..."}.
bool splitOption(const std::string& line, std::string& name, std::string& text) {
    auto start = line.find_first_not_of(' ');
    if (start == std::string::npos || start == 0 || line.compare(start, 1, "-") != 0) return false;
    auto gap = line.find("  ", start);
    name = trim(line.substr(start, gap == std::string::npos ? std::string::npos : gap - start));
    text = gap == std::string::npos ? "" : trim(line.substr(gap));
    return true;
}

// "--level forest|desert" in bold name, italic argument.
std::string optionHeading(const std::string& name) {
    std::istringstream words(name);
    std::string word, out;
    bool first = true;
    while (words >> word) {
        bool isName = word[0] == '-';
        out += (first ? "" : " ") + std::string(isName ? "\\fB" : "\\fI") + roff(word) + "\\fR";
        first = false;
    }
    return out;
}

}  // namespace

std::string manPage(const std::string& help, const std::string& version, const std::string& date) {
    std::vector<std::string> lines;
    {
        std::istringstream in(help);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    std::ostringstream out;
    out << ".TH DRUMROLL 6 \"" << date << "\" \"drumroll " << version << "\" \"Games\"\n";
    out << ".SH NAME\ndrumroll \\- drive a bladed drum down an endless zombie road\n";

    std::size_t i = 0;
    // Usage lines: "Usage: drumroll ..." and the indented ones under it.
    out << ".SH SYNOPSIS\n";
    bool firstUsage = true;
    for (; i < lines.size() && !trim(lines[i]).empty(); ++i) {
        std::string l = trim(lines[i]);
        if (l.rfind("Usage:", 0) == 0) l = trim(l.substr(6));
        // A usage line that --help wrapped goes on from the one before.
        if (l[0] == '[') {
            out << roff(l) << "\n";
            continue;
        }
        if (!firstUsage) out << ".br\n";
        firstUsage = false;
        out << ".B " << roff(l.substr(0, l.find(' '))) << "\n";
        if (l.find(' ') != std::string::npos) out << roff(trim(l.substr(l.find(' ')))) << "\n";
    }
    bool inDescription = true;
    out << ".SH DESCRIPTION\n";
    bool inOption = false;
    bool fresh = true;  // nothing written since the last heading
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string t = trim(line);
        if (t.empty()) {
            if (!inOption && !fresh) out << ".PP\n";
            inOption = false;
            fresh = true;
            continue;
        }
        fresh = false;
        if (line[0] != ' ' && t.back() == ':') {
            // A heading: "Options:", "simulate:".
            std::string h = t.substr(0, t.size() - 1);
            if (inDescription || h == "Options")
                out << ".SH " << roff(upper(h)) << "\n";
            else
                out << ".SS " << roff("drumroll " + h) << "\n";
            inDescription = false;
            inOption = false;
            fresh = true;
            continue;
        }
        if (!inDescription && line[0] != ' ' && t.find(':') != std::string::npos && t.find(':') < 20 && t.find(':') == t.find(": ")) {
            // "Controls: A / D ..." opens a section of its own with the rest as its text.
            auto colon = t.find(':');
            out << ".SH " << roff(upper(t.substr(0, colon))) << "\n" << roff(trim(t.substr(colon + 1))) << "\n";
            inDescription = false;
            inOption = false;
            continue;
        }
        std::string name, text;
        if (splitOption(line, name, text)) {
            out << ".TP\n" << optionHeading(name) << "\n";
            if (!text.empty()) out << roff(text) << "\n";
            inOption = true;
            continue;
        }
        // A continued description, or a note in brackets under a list of options.
        if (inOption && line.size() > 4 && line.compare(0, 4, "    ") == 0) {
            out << roff(t) << "\n";
            continue;
        }
        if (inOption && t[0] == '(') out << ".PP\n";
        inOption = false;
        out << roff(t) << "\n";
    }
    out << ".SH FILES\n.TP\n.I $XDG_DATA_HOME/drumroll/playerData.data\n"
           "The save file (by default under \\fI~/.local/share/drumroll\\fR), unless \\fB\\-\\-data\\-dir\\fR names "
           "another folder.\n";
    return out.str();
}

}  // namespace dr::app
