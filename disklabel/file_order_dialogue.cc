#include "disklabel/file_order_dialogue.h"

#include <string>
#include <string_view>
#include <vector>

#include "disklabel/directory_listing.h"

namespace talven::disklabel {
namespace {

constexpr int kRows = 10;

/// How one column of the screen rows begins: the tab before its number (0: none) and what
/// stands between the number and the name.
struct ScreenColumn {
  int tab;
  std::string_view after_number;
};

// The fourth column follows the third directly and has no blank after its point.
constexpr ScreenColumn kScreenColumns[] = {{0, ". "}, {20, ". "}, {40, ". "}, {0, "."}};

constexpr int kFirstFurtherFile = 31;
constexpr int kLastFurtherRow = 60;
constexpr int kLastThreeColumnRow = 52;

/// What an answer to one of the two move questions asks for.
enum class Answer { kNumber, kFurtherList, kQuit };

Answer Classify(const std::string& answer) {
  if (answer == "F" || answer == "f") return Answer::kFurtherList;
  if (answer == "Q" || answer == "q") return Answer::kQuit;
  return Answer::kNumber;
}

void ShowInstructions(Console& console, const BuildProfile& profile) {
  console.Print({"Changes can be made in the order of the files listed by entering the"});
  console.Print({"number of the file to be moved and then the number of the position where"});
  console.Print({profile.more_files_line});
  console.Print({"bring files not listed above into the list to be printed. Enter an F to"});
  console.Print({profile.further_list_line});
  console.Print();
}

// A position typed as a fraction is rounded as every whole-number argument is.
int PositionOf(const std::string& answer) { return RoundToInt(ReadNumber(answer)); }

}  // namespace

void ShowFileRows(Console& console, const BuildProfile& profile, const DirectoryTables& tables) {
  for (int r = 1; r <= kRows; ++r) {
    std::vector<Item> row;
    for (int c = 0; c < profile.list_columns(); ++c) {
      const ScreenColumn& column = kScreenColumns[c];
      int position = r + kRows * c;
      if (column.tab != 0) row.push_back(Tab{column.tab});
      row.push_back(Num{static_cast<Number>(position)});
      row.push_back(column.after_number);
      row.push_back(tables.name(position));
    }
    console.Print(row);
  }
  console.Print();
}

void PrintFurtherFiles(PrinterChannel& printer, const DirectoryTables& tables) {
  for (int r = kFirstFurtherFile; r <= kLastFurtherRow; ++r) {
    std::vector<Item> line = {Num{static_cast<Number>(r)},      ". ", tables.name(r),     Tab{22},
                              Num{static_cast<Number>(r + 30)}, ". ", tables.name(r + 30)};
    if (r <= kLastThreeColumnRow) {
      line.insert(line.end(),
                  {Tab{44}, Num{static_cast<Number>(r + 60)}, ". ", tables.name(r + 60)});
    } else {
      line.push_back(" ");
    }
    printer.Print(line);
  }
}

namespace {

// Asks for one move until it is carried out or the list of further files is printed, either of
// which shows the rows again; a refused entry asks again at once. False when the user quits.
bool TakeOneMove(Machine& m, const BuildProfile& profile, DirectoryTables& tables) {
  Console& console = m.console;
  for (;;) {
    std::string from = console.InputText("Which number is to be moved ");
    Answer asked = Classify(from);
    std::string to;
    if (asked == Answer::kNumber) {
      to = console.InputText("NUMBER OF THE LOCATION TO WHICH IT IS TO BE MOVED ");
      asked = Classify(to);
    }
    if (asked == Answer::kQuit) return false;
    if (asked == Answer::kFurtherList) {
      PrintFurtherFiles(m.printer, tables);
      ShowFileRows(console, profile, tables);
      return true;
    }
    // Numbers the tables cannot hold are refused like a move to the same place.
    int from_position = PositionOf(from);
    int to_position = PositionOf(to);
    if (!IsValidMove(from_position, to_position, profile.list_size)) {
      console.Print({"INVALID ENTRY. TRY AGAIN."});
      console.Print();
      continue;
    }
    MoveEntry(tables, from_position, to_position, profile.list_size);
    ShowFileRows(console, profile, tables);
    return true;
  }
}

}  // namespace

void RunFileOrderDialogue(Machine& m, const BuildProfile& profile, LabelJob& job) {
  Console& console = m.console;
  DirectoryTables& tables = job.directory;
  ReadFileEntries(m.file, tables);
  console.Cls();
  console.Print();
  console.Print({"These are the files in the root directory of this disk."});
  ShowFileRows(console, profile, tables);
  do {
    ShowInstructions(console, profile);
  } while (TakeOneMove(m, profile, tables));
}

}  // namespace talven::disklabel
