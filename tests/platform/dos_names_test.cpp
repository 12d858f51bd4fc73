// DOS names: typed names to their 8.3 form, directory-search patterns, and the short aliases
// of host names (unique, deterministic, independent of the folder's listing order).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/dos/dos_names.h"

namespace {

using platform::CodePage;
using platform::dosnames::AssignShortNames;
using platform::dosnames::CanonicalName;
using platform::dosnames::IsShortName;
using platform::dosnames::MatchesPattern;
using platform::dosnames::Typed;

// The one character a UTF-8 text of one character holds.
char32_t DecodeOne(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xE0 ? 3 : 2;
  char32_t ch = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) ch = (ch << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  return ch;
}

std::map<std::string, std::string> Aliases(const std::vector<std::string>& hostNames, CodePage page = CodePage()) {
  const std::vector<std::string> dosNames = AssignShortNames(hostNames, page);
  std::map<std::string, std::string> byHost;
  for (std::size_t i = 0; i < hostNames.size(); ++i) byHost[hostNames[i]] = dosNames[i];
  return byHost;
}

TEST(DosNames, TypedNamesTakeTheirDosForm) {
  struct Case {
    std::string typed;
    Typed kind;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"readme.txt", Typed::Name, "README.TXT"},
      {"README", Typed::Name, "README"},
      {"tempor.ind", Typed::Name, "TEMPOR.IND"},
      {"new.txt   ", Typed::Name, "NEW.TXT"},  // trailing blanks are padding
      {"foo.", Typed::Name, "FOO"},
      {"longfilename.text", Typed::Name, "LONGFILE.TEX"},  // cut as DOS 6 cuts
      {"a~1.$$$", Typed::Name, "A~1.$$$"},
      {"*.*", Typed::Pattern, "*.*"},
      {"r?ad*.t*", Typed::Pattern, "R?AD*.T*"},
      {"a.b.c", Typed::Bad, ""},
      {".txt", Typed::Bad, ""},
      {"", Typed::Bad, ""},
      {"   ", Typed::Bad, ""},
      {" new.txt", Typed::Bad, ""},
      {"my file", Typed::Bad, ""},
      {"a+b", Typed::Bad, ""},
      {"a<b", Typed::Bad, ""},
      {"a|b", Typed::Bad, ""},
      {"a\"b", Typed::Bad, ""},
      {"caf\x82.txt", Typed::Name, "CAF\x90.TXT"},  // CP437 e acute takes its capital
      {"\x81" "ber\xE1", Typed::Name, "\x9A" "BER\xE1"},   // sharp s has none
      {"\xEA.txt", Typed::Name, "\xEA.TXT"},
      {"tab\tname", Typed::Bad, ""},
  };
  for (const Case& c : cases) {
    const auto got = CanonicalName(c.typed, CodePage());
    EXPECT_EQ(got.kind, c.kind) << '"' << c.typed << '"';
    if (c.kind != Typed::Bad) {
      EXPECT_EQ(got.name, c.name) << '"' << c.typed << '"';
    }
  }
}

TEST(DosNames, PatternsMatchAsTheDirectorySearchDoes) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"README.TXT", "*.*", true},   {"README", "*.*", true},        {"README", "*", true},
      {"README.TXT", "*", false},    {"README.TXT", "*.TXT", true},  {"README.TXT", "*.TX", false},
      {"RED.ME", "RE?.ME", true},    {"RE.ME", "RE?.ME", true},      {"READ.ME", "RE?.ME", false},
      {"README.TXT", "R*E.TXT", true},  // `*` fills the rest of its part
      {"TEMPOR.IND", "TEMPOR.IND", true}, {"TEMPOR.IN", "TEMPOR.IND", false}, {"A", "A.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(DosNames, HostNamesGetVfatStyleAliases) {
  struct Case {
    std::vector<std::string> hostNames;
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"readme.txt", "Makefile", "a~1.$$$"},
       {{"readme.txt", "README.TXT"}, {"Makefile", "MAKEFILE"}, {"a~1.$$$", "A~1.$$$"}}},
      {{"Long File Name.txt"}, {{"Long File Name.txt", "LONGFI~1.TXT"}}},
      {{".bashrc", ".x.y"}, {{".bashrc", "BASHRC~1"}, {".x.y", "X~1.Y"}}},
      {{"archive.tar.gz", "page.html"}, {{"archive.tar.gz", "ARCHIV~1.GZ"}, {"page.html", "PAGE~1.HTM"}}},
      {{"a+b.txt", "x=y", "\xE4\xB8\xAD.txt"}, {{"a+b.txt", "A_B~1.TXT"}, {"x=y", "X_Y~1"}, {"\xE4\xB8\xAD.txt", "_~1.TXT"}}},
      // Characters CP437 holds go in upper-cased through it; only the others become `_`.
      {{"caf\xC3\xA9.txt", "\xC3\xBC" "ber.txt", "stra\xC3\x9F" "e.txt", "\xCE\xA9.txt", "na\xC3\xAF" "ve\xE2\x82\xAC.txt"},
       {{"caf\xC3\xA9.txt", "CAF\x90.TXT"}, {"\xC3\xBC" "ber.txt", "\x9A" "BER.TXT"}, {"stra\xC3\x9F" "e.txt", "STRA\xE1" "E.TXT"},
        {"\xCE\xA9.txt", "\xEA.TXT"}, {"na\xC3\xAF" "ve\xE2\x82\xAC.txt", "NAIVE_~1.TXT"}}},
      // Trailing periods are dropped; a name left the same as another one is a newcomer to it.
      {{"trail.", "...", "foo", "foo."}, {{"trail.", "TRAIL"}, {"...", "_~1"}, {"foo", "FOO"}, {"foo.", "FOO~1"}}},
      // A look-alike of a CP437 glyph is not that glyph (Greek beta is not the sharp s).
      {{"\xCE\xB2.txt"}, {{"\xCE\xB2.txt", "_~1.TXT"}}},
      // Names differing only in case: the byte-smallest keeps the plain name.
      {{"readme.txt", "README.TXT", "ReadMe.txt"},
       {{"README.TXT", "README.TXT"}, {"ReadMe.txt", "README~1.TXT"}, {"readme.txt", "README~2.TXT"}}},
      // A real name of the alias form is kept, and the aliases go round it.
      {{"README~1.TXT", "readme.txt", "README.TXT"},
       {{"README~1.TXT", "README~1.TXT"}, {"README.TXT", "README.TXT"}, {"readme.txt", "README~2.TXT"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Aliases(c.hostNames), c.expected) << c.hostNames.front();
}

// ~N takes the base's last characters as it grows; past 9,999,999 no eight characters hold
// it, and there is no name rather than an invalid one.
TEST(DosNames, ANumberedAliasFitsEightCharactersOrIsNone) {
  const std::pair<unsigned, const char*> cases[] = {
      {1, "LONGFI~1.TXT"},         {99, "LONGF~99.TXT"},  {123456, "L~123456.TXT"},
      {1234567, "~1234567.TXT"},   {9999999, "~9999999.TXT"}, {10000000, ""},
      {4294967295u, ""},
  };
  for (const auto& [n, alias] : cases) {
    EXPECT_EQ(platform::dosnames::NumberedAlias("Long File Name.txt", n, CodePage()), alias) << n;
    if (*alias != '\0') {
      EXPECT_TRUE(platform::dosnames::IsShortName(alias)) << alias;
    }
  }
}

TEST(DosNames, DeviceNamesAreNoNamesForFiles) {
  const struct {
    const char* name;
    bool device;
  } names[] = {
      {"CON", true},   {"PRN", true},     {"AUX", true},      {"NUL", true},      {"COM1", true},
      {"COM4", true},  {"LPT1", true},    {"LPT3", true},     {"CON.TXT", true},  {"NUL.X", true},
      {"LPT1.PRN", true}, {"COM5", false}, {"COM0", false},   {"LPT4", false},    {"LPT", false},
      {"CONX", false}, {"CO", false},     {"XCON", false},    {"COM1X", false},   {"LPT1~1", false},
      {"CON~1.TXT", false}, {"TXT.CON", false},
  };
  for (const auto& c : names) EXPECT_EQ(platform::dosnames::NamesDevice(c.name), c.device) << c.name;
  // A host file named like one gets an alias; under 437 a grave a upper-cases to A.
  const std::vector<std::string> hostNames = {"lpt1", "con.txt", "NUL", "Aux.c", "com4.", "prn.txt.",
                                              "\xC3\xA0ux", "com5", "lpt4.txt"};
  EXPECT_EQ(Aliases(hostNames), (std::map<std::string, std::string>{{"lpt1", "LPT1~1"},
                                                                     {"con.txt", "CON~1.TXT"},
                                                                     {"NUL", "NUL~1"},
                                                                     {"Aux.c", "AUX~1.C"},
                                                                     {"com4.", "COM4~1"},
                                                                     {"prn.txt.", "PRN~1.TXT"},
                                                                     {"\xC3\xA0ux", "AUX~1"},
                                                                     {"com5", "COM5"},
                                                                     {"lpt4.txt", "LPT4.TXT"}}));
}

// Code page 437's upper case: a letter's capital where the code page has one, else the
// unaccented ASCII capital, else the letter itself; host names and typed names alike.
TEST(DosNames, LettersTakeTheUpperCaseOfTheCodePage) {
  struct Case {
    const char* letter;  // UTF-8
    const char* upper;   // CP437
  };
  const std::vector<Case> cases = {
      {"\u00E0", "A"}, {"\u00E2", "A"}, {"\u00E1", "A"}, {"\u00EA", "E"}, {"\u00E8", "E"}, {"\u00EB", "E"},
      {"\u00EF", "I"}, {"\u00EE", "I"}, {"\u00EC", "I"}, {"\u00ED", "I"}, {"\u00F4", "O"}, {"\u00F2", "O"},
      {"\u00F3", "O"}, {"\u00FB", "U"}, {"\u00F9", "U"}, {"\u00FA", "U"}, {"\u00FF", "Y"},
      {"\u00E9", "\x90"}, {"\u00FC", "\x9A"}, {"\u00E4", "\x8E"}, {"\u00E5", "\x8F"}, {"\u00E6", "\x92"},
      {"\u00E7", "\x80"}, {"\u00F6", "\x99"}, {"\u00F1", "\xA5"}, {"\u03C3", "\xE4"}, {"\u03C6", "\xE8"},
      {"\u03B1", "\xE0"}, {"\u00B5", "\xE6"}, {"\u00DF", "\xE1"}, {"\u03C0", "\xE3"}, {"\u03B4", "\xEB"},
      {"\u00C9", "\x90"}, {"\u00A3", "\x9C"},
  };
  for (const Case& c : cases) {
    const std::string host = std::string(c.letter) + ".txt";
    EXPECT_EQ(Aliases({host}).at(host), std::string(c.upper) + ".TXT") << c.letter;
    const auto cp437 = CodePage().Byte(DecodeOne(c.letter));
    ASSERT_TRUE(cp437.has_value()) << c.letter;
    EXPECT_EQ(CanonicalName(std::string(1, static_cast<char>(*cp437)) + ".txt", CodePage()).name,
              std::string(c.upper) + ".TXT")
        << c.letter;
  }
  // A plain name made by the table still gives way to a host name that is that name already.
  EXPECT_EQ(Aliases({"\u00E0.txt", "A.TXT"}),
            (std::map<std::string, std::string>{{"\u00E0.txt", "A~1.TXT"}, {"A.TXT", "A.TXT"}}));
}

// One folder of Greek, Polish, Turkish and Russian names: under each code page the names it
// holds are plain names, upper-cased by that code page (the Turkish dotless i to I, which 857
// holds only in small), and the others are aliases with `_` for each letter it lacks.
TEST(DosNames, EachCodePageNamesTheLettersItHolds) {
  const std::vector<std::string> folder = {"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1.txt",  // Greek
                                           "\u0142\u00F3d\u017A.txt",                      // Polish
                                           "\u0131\u015F\u0131k.txt",                      // Turkish
                                           "\u043F\u0440\u0438\u0432\u0435\u0442.txt"};  // Russian
  const struct {
    int page;
    std::vector<std::string> dosNames;  // index for index with the folder
  } cases[] = {
      {737, {"\x84\x8A\x8A\xEA\x83\x80.TXT", "__D_~1.TXT", "___K~1.TXT", "______~1.TXT"}},
      {852, {"______~1.TXT", "\x9D\xE0" "D\x8D.TXT", "_\xB8_K~1.TXT", "______~2.TXT"}},
      {857, {"______~1.TXT", "_\xE0" "D_~1.TXT", "I\x9EIK.TXT", "______~2.TXT"}},
      {866, {"______~1.TXT", "__D_~1.TXT", "___K~1.TXT", "\x8F\x90\x88\x82\x85\x92.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const CodePage page = *CodePage::OfNumber(c.page);
    const std::vector<std::string> dosNames = AssignShortNames(folder, page);
    EXPECT_EQ(dosNames, c.dosNames);
    for (const std::string& dos : dosNames) {
      const auto typed = CanonicalName(dos, page);
      EXPECT_EQ(typed.kind, Typed::Name) << dos;
      EXPECT_EQ(typed.name, dos);
    }
  }
  // A plain name's host name is the host name upper-cased, in UTF-8.
  EXPECT_EQ(platform::dosnames::HostNameOf("\x9D\xE0" "D\x8D.TXT", *CodePage::OfNumber(852)),
            "\u0141\u00D3D\u0179.TXT");
}

// A byte the code page leaves undefined names no host character: DOS refuses it in a name.
TEST(DosNames, ATypedByteTheCodePageLeavesUndefinedIsRefused) {
  EXPECT_EQ(CanonicalName("a\xD5.txt", *CodePage::OfNumber(857)).kind, Typed::Bad);
  EXPECT_EQ(CanonicalName("a\xD5.txt", CodePage()).kind, Typed::Name);
  EXPECT_EQ(CanonicalName("*\xD5.txt", *CodePage::OfNumber(857)).kind, Typed::Bad);
}

// A folder's aliases through changes of its content, what each listing must remember carried
// to the next one, as the alias memory carries it.
class FolderHistory {
 public:
  std::map<std::string, std::string> List(const std::vector<std::string>& hostNames) {
    platform::dosnames::Remembered remembered;
    for (const auto& [host, dos] : memory_) remembered.aliases.emplace_back(host, dos);
    remembered.holders = holders_;
    platform::dosnames::ShortNames names = AssignShortNames(hostNames, remembered, CodePage());
    if (names.changed) {
      memory_.clear();
      for (const std::size_t i : names.remember) memory_.emplace_back(hostNames[i], names.dosNames[i]);
      holders_ = names.holders;
    }
    std::map<std::string, std::string> byHost;
    for (std::size_t i = 0; i < hostNames.size(); ++i) byHost[hostNames[i]] = names.dosNames[i];
    return byHost;
  }
  std::size_t remembered() const { return memory_.size(); }
  std::size_t holders() const { return holders_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> memory_;
  std::vector<std::uint64_t> holders_;
};

TEST(DosNames, AnAliasStaysWithItsHostNameWhileOthersComeAndGo) {
  struct Step {
    std::vector<std::string> hostNames;
    std::map<std::string, std::string> expected;
  };
  const std::vector<std::vector<Step>> histories = {
      {{{"report number one.txt", "report number two.txt"},
        {{"report number one.txt", "REPORT~1.TXT"}, {"report number two.txt", "REPORT~2.TXT"}}},
       // By itself "report number a.txt" would sort first and take ~1.
       {{"report number one.txt", "report number two.txt", "report number a.txt"},
        {{"report number one.txt", "REPORT~1.TXT"}, {"report number two.txt", "REPORT~2.TXT"},
         {"report number a.txt", "REPORT~3.TXT"}}},
       {{"report number two.txt", "report number a.txt"},
        {{"report number two.txt", "REPORT~2.TXT"}, {"report number a.txt", "REPORT~3.TXT"}}},
       // A freed alias goes to the next newcomer.
       {{"report number two.txt", "report number a.txt", "report number b.txt"},
        {{"report number two.txt", "REPORT~2.TXT"}, {"report number a.txt", "REPORT~3.TXT"},
         {"report number b.txt", "REPORT~1.TXT"}}}},
      {{{"README.TXT", "readme.txt"}, {{"README.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}}},
       // The plain name is free now, but readme.txt keeps what it was shown as.
       {{"readme.txt"}, {{"readme.txt", "README~1.TXT"}}},
       {{"readme.txt", "README.TXT"}, {{"readme.txt", "README~1.TXT"}, {"README.TXT", "README.TXT"}}}},
      // An alias in force beats a newcomer whose host name is that alias.
      {{{"long name.txt"}, {{"long name.txt", "LONGNA~1.TXT"}}},
       {{"long name.txt", "LONGNA~1.TXT"}, {{"long name.txt", "LONGNA~1.TXT"}, {"LONGNA~1.TXT", "LONGNA~2.TXT"}}},
       {{"LONGNA~1.TXT"}, {{"LONGNA~1.TXT", "LONGNA~2.TXT"}}}},
      // The winner of a plain name two host names claimed keeps it against a byte-smaller newcomer.
      {{{"rEADME.TXT", "readme.txt"}, {{"rEADME.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}}},
       {{"rEADME.TXT", "readme.txt", "README.TXT"},
        {{"rEADME.TXT", "README.TXT"}, {"readme.txt", "README~1.TXT"}, {"README.TXT", "README~2.TXT"}}}},
      // The first holder of a plain name keeps it against a newcomer that is the name itself,
      // now and at every later listing; when it goes, the next newcomer takes the name.
      {{{"readme.txt"}, {{"readme.txt", "README.TXT"}}},
       {{"readme.txt", "README.TXT"}, {{"readme.txt", "README.TXT"}, {"README.TXT", "README~1.TXT"}}},
       {{"readme.txt", "README.TXT"}, {{"readme.txt", "README.TXT"}, {"README.TXT", "README~1.TXT"}}},
       {{"README.TXT"}, {{"README.TXT", "README~1.TXT"}}},
       {{"README.TXT", "Readme.txt"}, {{"README.TXT", "README~1.TXT"}, {"Readme.txt", "README.TXT"}}}},
      {{{"caf\xC3\xA9.txt", "other.txt"}, {{"caf\xC3\xA9.txt", "CAF\x90.TXT"}, {"other.txt", "OTHER.TXT"}}},
       {{"caf\xC3\xA9.txt", "other.txt", "CAF\xC3\x89.TXT"},
        {{"caf\xC3\xA9.txt", "CAF\x90.TXT"}, {"other.txt", "OTHER.TXT"}, {"CAF\xC3\x89.TXT", "CAF\x90~1.TXT"}}}},
      // Code page 437's upper case makes a plain name of a grave a; its holder keeps it.
      {{{"\xC3\xA0.txt"}, {{"\xC3\xA0.txt", "A.TXT"}}},
       {{"\xC3\xA0.txt", "A.TXT"}, {{"\xC3\xA0.txt", "A.TXT"}, {"A.TXT", "A~1.TXT"}}}},
  };
  for (const std::vector<Step>& history : histories) {
    FolderHistory folder;
    for (std::size_t i = 0; i < history.size(); ++i) {
      EXPECT_EQ(folder.List(history[i].hostNames), history[i].expected)
          << history.front().hostNames.front() << ", step " << i;
    }
  }
}

// Aliases are remembered as names, the holders of plain names as fingerprints alone.
TEST(DosNames, AliasesAndHoldersAreRemembered) {
  FolderHistory folder;
  folder.List({"a.txt", "B.TXT", "caf\xC3\xA9.txt", "trail."});
  EXPECT_EQ(folder.remembered(), 0u);
  EXPECT_EQ(folder.holders(), 4u);
  folder.List({"a.txt", "long name.txt", "A.TXT"});
  EXPECT_EQ(folder.remembered(), 2u);  // the ~1 of the long name and of the newcomer A.TXT
  EXPECT_EQ(folder.holders(), 1u);
  folder.List({"b.txt"});
  EXPECT_EQ(folder.remembered(), 0u);
  EXPECT_EQ(folder.holders(), 1u);
}

TEST(DosNames, ManySimilarNamesStayUniqueAndShort) {
  std::vector<std::string> hostNames;
  for (int i = 0; i < 2000; ++i) hostNames.push_back("Document " + std::to_string(i) + ".txt");
  const std::vector<std::string> dosNames = AssignShortNames(hostNames, CodePage());
  const std::set<std::string> distinct(dosNames.begin(), dosNames.end());
  EXPECT_EQ(distinct.size(), hostNames.size());
  for (const std::string& name : dosNames) EXPECT_TRUE(IsShortName(name)) << name;
  // In byte order of the host names: "Document 0.txt" < "Document 1.txt" < "Document 10.txt".
  const auto byHost = Aliases(hostNames);
  EXPECT_EQ(byHost.at("Document 0.txt"), "DOCUME~1.TXT");
  EXPECT_EQ(byHost.at("Document 1.txt"), "DOCUME~2.TXT");
  EXPECT_EQ(byHost.at("Document 10.txt"), "DOCUME~3.TXT");
  EXPECT_EQ(byHost.at("Document 1004.txt"), "DOCUME~9.TXT");
  EXPECT_EQ(byHost.at("Document 1005.txt"), "DOCUM~10.TXT");
}

TEST(DosNames, AliasesDoNotDependOnTheListingOrder) {
  std::vector<std::string> hostNames = {"readme.txt", "README.TXT", "ReadMe.Txt", "notes for me.txt",
                                        "notes for you.txt", "NOTESF~1.TXT", ".profile", "x.y.z"};
  const auto expected = Aliases(hostNames);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(hostNames.begin(), hostNames.end(), random);
    EXPECT_EQ(Aliases(hostNames), expected);
  }
}

}  // namespace
