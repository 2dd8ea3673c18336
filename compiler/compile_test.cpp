/*
 * Tests compile_env and write_env against a small data root that each test builds in a temporary
 * folder. They check the order and content of the composed files and that every compile rereads
 * the data files. They also cover how ecosystem entries split, how empty, optional or malformed
 * data files behave, and that errors name the file and field. For writing, they check the backups,
 * that nothing is written after an unreadable existing file, and what is left after a failed
 * write.
 */
#include "compiler/compile.hpp"
#include "compiler/loader.hpp"
#include "compiler/text_file.hpp"
#include "tests/test_files.hpp"

#include <gtest/gtest.h>

namespace zeq::compiler {
namespace {

namespace fs = std::filesystem;

// A data root of our own in a temporary folder, removed afterwards.
class DataRoot : public ::testing::Test {
 protected:
  // The data is minimal: one common role with two skills, one cross role x-release, a rule for
  // every engine and a web-only rule, one deny atom, and a registry that delegates skill ui. No
  // web domain exists, so a web profile gets only the common and cross roles.
  void SetUp() override {
    root = testing::make_temp_dir("zeq-compile-");
    put("config/roles.json", R"({"domains": {"common": {"roles": [{"name": "기획", "icon": "🧭",
      "skills": [{"skill": "prd", "name": "요구사항"}, {"skill": "ui"}]}]},
      "cross": {"roles": [{"id": "x-release", "name": "출시", "icon": "🚀", "skills": []}]}}})");
    put("config/rules.yaml",
        "rules:\n  - {id: a, level: user, rule: 규칙 A, why: 이유}\n"
        "  - {id: b, level: project, engine: web, rule: 웹 규칙}\n");
    put("config/settings-atoms.yaml", "atoms:\n  - {kind: deny, value: Read(./.env)}\n");
    put("40_Skills/registry.yaml",
        "skills:\n  - {id: ui, ecosystem: 'delegate:frontend-design@claude-plugins-official'}\n");
  }
  void TearDown() override { fs::remove_all(root); }

  void put(const std::string& rel, const std::string& bytes) { testing::write_file(root / rel, bytes); }
  static std::string bytes(const fs::path& p) { return testing::file_bytes(p); }

  fs::path root;
};

TEST_F(DataRoot, CompileComposesTheThreeFiles) {
  const CompileResult r = compile_env({"web", false, false, true, false}, "데모", root);
  ASSERT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[0].first, "CLAUDE.md");
  EXPECT_EQ(r.files[1].first, ".claude/settings.json");
  EXPECT_EQ(r.files[2].first, "ZEQ_SETUP.md");
  // Rule a has no engine and rule b has engine web, so a web profile selects both; the game
  // profile below selects only a.
  EXPECT_EQ(r.rule_count, 2u);
  ASSERT_EQ(r.roles.size(), 2u);
  // roles[0] is the common role, and its second skill is ui, which the registry marks "delegate".
  EXPECT_EQ(r.roles[0].skills[1].verdict, "delegate");
  EXPECT_NE(r.files[0].second.find("engine=web, ptype=web, 규칙 2개"), std::string::npos);
  EXPECT_EQ(compile_env({"game"}, "데모", root).rule_count, 1u);
}

TEST_F(DataRoot, EveryCompileSeesTheFilesAsTheyAreNow) {
  EXPECT_EQ(compile_env({"web"}, "N", root).rule_count, 2u);
  put("config/rules.yaml", "rules:\n  - {id: a, level: user, rule: 규칙 A, why: 이유}\n");
  EXPECT_EQ(compile_env({"web"}, "N", root).rule_count, 1u);
  // The new text has the same byte length as the old, so the data must be compared by content, not
  // by size, for the change to show.
  put("config/rules.yaml", "rules:\n  - {id: b, level: user, rule: 규칙 B, why: 이유}\n");  // same length
  EXPECT_NE(compile_env({"web"}, "N", root).files[0].second.find("규칙 B"), std::string::npos);
  // A broken file must throw even though the earlier text of the same file parsed fine.
  put("config/rules.yaml", "rules: [");
  EXPECT_THROW(compile_env({"web"}, "N", root), std::runtime_error);
}

// The cases cover these behaviours. Text is split at the first colon only. A later record with a
// repeated id replaces the earlier one. An empty string and 0 are skipped. A missing id is keyed
// as null. A number such as 1.5 becomes its text as the verdict, with an empty target.
TEST_F(DataRoot, EcosystemMapSplitsAtTheFirstColon) {
  const EcosystemMap eco = ecosystem_map(Value::parse(R"([
    {"id": "two", "ecosystem": "partial:a:b"},
    {"id": "none", "ecosystem": "keep"},
    {"id": "blank", "ecosystem": "delegate: p@m"},
    {"id": "dup", "ecosystem": "keep"},
    {"id": "dup", "ecosystem": "delegate:later@m"},
    {"id": "empty", "ecosystem": ""},
    {"id": "zero", "ecosystem": 0},
    {"ecosystem": "keep:no-id"},
    {"id": "num", "ecosystem": 1.5}])"));
  const auto at = [&](const Value& id) { return eco.at(id).verdict + "|" + eco.at(id).target; };
  EXPECT_EQ(at("two"), "partial|a:b");
  EXPECT_EQ(at("none"), "keep|");
  EXPECT_EQ(at("blank"), "delegate| p@m");
  EXPECT_EQ(at("dup"), "delegate|later@m");
  EXPECT_EQ(at(nullptr), "keep|no-id");
  EXPECT_EQ(at("num"), "1.5|");
  EXPECT_FALSE(eco.contains("empty"));
  EXPECT_FALSE(eco.contains("zero"));
}

// With the registry removed, no skill gets a verdict or target. An empty or comment-only YAML file
// counts as an empty map, so it yields no rules and settings of "{}\n".
TEST_F(DataRoot, OptionalAndEmptyFiles) {
  fs::remove(root / "40_Skills/registry.yaml");
  put("config/rules.yaml", "");
  put("config/settings-atoms.yaml", "# nothing yet\n");
  const CompileResult r = compile_env({"web"}, "N", root);
  EXPECT_EQ(r.rule_count, 0u);
  EXPECT_EQ(r.files[1].second, "{}\n");
  for (const auto& role : r.roles)
    for (const auto& s : role.skills) EXPECT_EQ(s.verdict + s.target, "");
  put("40_Skills/registry.yaml", "skills: {}\n");
  // An empty string under rules also gives zero rules, and an unknown extra key is ignored.
  put("config/rules.yaml", "rules: ''\nother: 1\n");
  EXPECT_EQ(compile_env({"web"}, "N", root).rule_count, 0u);
}

// Each case corrupts one file in an otherwise valid root. The expected fragment starts with the
// file path, and where a field is at fault, it also carries the field path.
TEST_F(DataRoot, MalformedDataFilesNameTheFile) {
  struct Case {
    std::string file;
    std::string bytes;
    std::string expect;  // part of the message
  };
  const std::vector<Case> cases = {
      {"config/roles.json", "\xEF\xBB\xBF{}", "config/roles.json: 바이트 순서 표시"},
      {"config/roles.json", "{\"domains\": ", "config/roles.json: JSON"},
      {"config/roles.json", "[]", "config/roles.json: 최상위"},
      {"config/roles.json", "{\"a\": \"\xFF\"}", "config/roles.json: UTF-8"},
      {"config/rules.yaml", "rules: [\n", "config/rules.yaml: YAML"},
      {"config/rules.yaml", "- a\n- b\n", "config/rules.yaml: 최상위"},
      {"config/rules.yaml", "rules:\n", "config/rules.yaml: rules"},
      {"config/rules.yaml", "rules: 3\n", "config/rules.yaml: rules"},
      {"config/rules.yaml", "rules: [1]\n", "config/rules.yaml: rules[0]"},
      {"config/settings-atoms.yaml", "atoms: [x]\n", "config/settings-atoms.yaml: atoms[0]"},
      {"config/settings-atoms.yaml", "atoms: null\n", "config/settings-atoms.yaml: atoms"},
      {"40_Skills/registry.yaml", "skills: [[1]]\n", "40_Skills/registry.yaml: skills[0]"},
      {"40_Skills/registry.yaml", "skills: text\n", "40_Skills/registry.yaml: skills"},
      {"config/roles.json", "{\"domains\": {\"common\": {\"roles\": [{\"skills\": [{}]}]}}}",
       "config/roles.json: domains.common.roles[0].skills[0]"},
  };
  for (const auto& c : cases) {
    // The fixture is rebuilt by hand for each case so that only one file is bad at a time; the
    // final SetUp below is undone by the framework's own TearDown.
    SetUp();
    put(c.file, c.bytes);
    try {
      compile_env({"web"}, "N", root);
      ADD_FAILURE() << "no failure for " << c.file << ": " << c.bytes;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
    TearDown();
  }
  SetUp();
  // Unlike the registry, settings-atoms.yaml is required, so removing it must fail.
  fs::remove(root / "config/settings-atoms.yaml");
  EXPECT_THROW(compile_env({"web"}, "N", root), std::runtime_error);
}

TEST_F(DataRoot, ByteOrderMarkIsAcceptedInYamlAndCrLfAnywhere) {
  // A byte-order mark is allowed in YAML files, whereas the JSON cases above reject it; CRLF line
  // ends are accepted in both.
  put("config/rules.yaml", "\xEF\xBB\xBFrules:\r\n  - {id: a, level: user, rule: 규칙}\r\n");
  put("config/roles.json", "{\r\n\"domains\": {}\r\n}\r\n");
  const CompileResult r = compile_env({"web"}, "N", root);
  EXPECT_EQ(r.rule_count, 1u);
  EXPECT_TRUE(r.roles.empty());
}

TEST_F(DataRoot, WriteKeepsOneGenerationOfBackups) {
  const fs::path target = root / "out/nested/project";
  // Each run passes a different project name, so the backups can be told apart by the name inside
  // them.
  const auto run = [&](const std::string& name) { return write_env(target, compile_env({"web"}, name, root)); };
  EXPECT_EQ(run("first"), (std::vector<std::string>{"CLAUDE.md", ".claude/settings.json", "ZEQ_SETUP.md"}));
  EXPECT_FALSE(fs::exists(target / "CLAUDE.md.bak"));
  run("second");
  EXPECT_NE(bytes(target / "CLAUDE.md.bak").find("— first"), std::string::npos);
  EXPECT_NE(bytes(target / "ZEQ_SETUP.md.bak").find("# first"), std::string::npos);
  EXPECT_TRUE(fs::exists(target / ".claude/settings.json.bak"));
  run("third");
  // After the third run the backup holds the second run's text, so only one generation is kept.
  EXPECT_NE(bytes(target / "CLAUDE.md.bak").find("— second"), std::string::npos);
  EXPECT_NE(bytes(target / "CLAUDE.md").find("— third"), std::string::npos);
  // No file whose name contains ".tmp-" may remain anywhere under the target after writing.
  for (const auto& entry : fs::recursive_directory_iterator(target))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(DataRoot, BackupOnlyForFilesThatExisted) {
  const fs::path target = root / "proj";
  fs::create_directories(target);
  // The old file has CRLF line ends; its backup is expected with LF, because it is rewritten from
  // the text that was read, not copied byte for byte.
  put("proj/CLAUDE.md", "old\r\ntext\r\n");
  write_env(target, compile_env({"app"}, "N", root));
  EXPECT_EQ(bytes(target / "CLAUDE.md.bak"), "old\ntext\n") << "the backup holds the text, written anew";
  EXPECT_FALSE(fs::exists(target / ".claude/settings.json.bak"));
  EXPECT_FALSE(fs::exists(target / "ZEQ_SETUP.md.bak"));
}

TEST_F(DataRoot, InvalidExistingFileStopsBeforeAnythingIsWritten) {
  const fs::path target = root / "proj";
  // The existing CLAUDE.md is not valid UTF-8. It is the first document, so reading it fails
  // before its backup or any other file is created.
  put("proj/CLAUDE.md", "\xFF\xFE old");
  EXPECT_THROW(write_env(target, compile_env({"web"}, "N", root)), std::runtime_error);
  EXPECT_EQ(bytes(target / "CLAUDE.md"), "\xFF\xFE old");
  EXPECT_FALSE(fs::exists(target / "CLAUDE.md.bak"));
  EXPECT_FALSE(fs::exists(target / ".claude"));
  EXPECT_FALSE(fs::exists(target / "ZEQ_SETUP.md"));
}

TEST_F(DataRoot, WriteFailureLeavesEarlierFilesAndTheOldText) {
  // .claude is a file: the second document cannot be written, the first stays written.
  const fs::path target = root / "proj";
  // With a plain file named .claude, the folder for the second document cannot be created. The
  // first document is already written and the third is never reached.
  put("proj/.claude", "not a folder");
  EXPECT_THROW(write_env(target, compile_env({"web"}, "N", root)), std::runtime_error);
  EXPECT_TRUE(fs::exists(target / "CLAUDE.md"));
  EXPECT_FALSE(fs::exists(target / "ZEQ_SETUP.md"));
}

}  // namespace
}  // namespace zeq::compiler
