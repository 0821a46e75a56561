// The import window on real widgets and a real database, opened from a
// grid's context menu as a user opens it: the file's first rows, the mapping
// proposed and changed, the separator changed, "Проверить" listing refused
// lines, "Загрузить" asking first and writing all or nothing, the grid
// showing what came in; files that cannot be imported named in one message.

#include "ExportFixture.h"

#include "GridImport.h"
#include "TblModel.h"
#include "WinImport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

template <class T>
T* Named(QWidget* window, const QString& name)
{
    for (T* w : window->findChildren<T*>())
        if (w->accessibleName() == name)
            return w;
    ADD_FAILURE() << "no widget named " << name.toStdString();
    return nullptr;
}

// Chooses an item of a combo box with the arrow keys, as a user does.
void Choose(QComboBox* combo, const QString& text)
{
    const int to = combo->findText(text);
    ASSERT_GE(to, 0) << text.toStdString();
    combo->setFocus();
    while (combo->currentIndex() != to)
        QTest::keyClick(combo, combo->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
}

void Click(QWidget* window, const QString& button)
{
    QPushButton* b = Named<QPushButton>(window, button);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << button.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

QStringList Headings(QTableWidget* table)
{
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
        headings << table->horizontalHeaderItem(c)->text();
    return headings;
}

// Answers the message boxes that come up, in turn, and keeps their texts;
// the progress windows between them are left to run.
class TBoxAnswers {
public:
    explicit TBoxAnswers(std::vector<QMessageBox::StandardButton> buttons) : FButtons(std::move(buttons))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || FButtons.empty())
                return;
            Texts << box->text();
            QAbstractButton* button = box->button(FButtons.front());
            FButtons.erase(FButtons.begin());
            button ? button->click() : box->reject();
        });
        FTimer.start(10);
    }
    ~TBoxAnswers() { EXPECT_TRUE(FButtons.empty()) << "message boxes that did not come: " << FButtons.size(); }

    QStringList Texts;

private:
    std::vector<QMessageBox::StandardButton> FButtons;
    QTimer FTimer;
};

class ImportWindowTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        MakeItemGrid();
        AddCustomer("Ромашка");
        AddCustomer("Лютик");
        Grid = OpenGrid(Obj("ITEM"));
    }

    QString WriteCsv(const QString& name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Chooses "Импорт…" in the grid's context menu, answers the file dialog
    // with the path and runs act on the import window, which it closes after.
    // False when the window did not come up.
    bool InWindow(const QString& path, const std::function<void(TWinImport*)>& act)
    {
        TSaveDialogSeen seen;
        AnswerSaveDialog(path, &seen);
        bool shown = false;
        WhenModal([&](QWidget* w) {
            auto* window = dynamic_cast<TWinImport*>(w);
            if (!window) {
                ADD_FAILURE() << "expected the import window, got " << w->metaObject()->className();
                w->close();
                return;
            }
            shown = true;
            act(window);
            Click(window, "Закрыть");
        });
        bool enabled = false;
        ChooseFromContextMenu(Grid->vt, QPoint(5, 5), "Импорт…", &enabled);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(seen.Filters, QStringList{"CSV и Excel (*.csv *.txt *.xlsx)"});
        return shown;
    }

    std::unique_ptr<TWinTbl> Grid;
};

// A file with a column to leave out, one the proposal cannot know, a wrong
// number and a customer no record has: the window proposes, the user maps
// and checks, the refused lines are listed by number, a load writes nothing.
TEST_F(ImportWindowTest, ProposesChecksAndRefusesWithLineNumbers)
{
    const QString path = WriteCsv("товары.csv", "\xEF\xBB\xBF"
                                                "Название;Кол-во;Цена;Покупатель;Примечание\r\n"
                                                "болт;10;1,50;Ромашка;первый\r\n"
                                                "гайка;много;2;Лютик;второй\r\n"
                                                "шайба;5;0,5;Незнакомка;третий\r\n");
    const bool shown = InWindow(path, [&](TWinImport* w) {
        EXPECT_EQ(w->windowTitle(), "Импорт: Товары");
        EXPECT_EQ(Named<QLabel>(w, "Файл")->text(), "товары.csv");
        EXPECT_EQ(Named<QComboBox>(w, "Разделитель")->currentText(), ";");
        EXPECT_EQ(Named<QComboBox>(w, "Кодировка")->currentText(), "UTF-8");
        EXPECT_FALSE(Named<QComboBox>(w, "Лист")->isVisible());

        auto* preview = Named<QTableWidget>(w, "Первые строки файла");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(Headings(preview), QStringList({"Название", "Кол-во", "Цена", "Покупатель", "Примечание"}));
        ASSERT_EQ(preview->rowCount(), 3);
        EXPECT_EQ(preview->item(1, 1)->text(), "много");

        // Proposed by caption; the unknown headings are not loaded.
        const struct {
            const char* Heading;
            const char* Field;
            bool LinkBy;
        } proposed[] = {{"Название", "Название", false},
                        {"Кол-во", "(не загружать)", false},
                        {"Цена", "Цена", false},
                        {"Покупатель", "Покупатель", true},
                        {"Примечание", "(не загружать)", false}};
        for (const auto& p : proposed) {
            SCOPED_TRACE(p.Heading);
            EXPECT_EQ(Named<QComboBox>(w, p.Heading)->currentText(), p.Field);
            auto* by = Named<QComboBox>(w, QString("Ссылка по: ") + p.Heading);
            EXPECT_EQ(by->isEnabled(), p.LinkBy);
            EXPECT_EQ(by->currentText(), "по тексту");
        }
        Choose(Named<QComboBox>(w, "Кол-во"), "Количество");
        EXPECT_EQ(w->Import().Columns[1].Fld, Fld("ITEM", "ITEM_QTY"));

        // A field taken twice: named in red, and nothing can run.
        auto* problems = Named<QLabel>(w, "Ошибки сопоставления");
        EXPECT_FALSE(problems->isVisible());
        Choose(Named<QComboBox>(w, "Примечание"), "Название");
        EXPECT_TRUE(problems->isVisible());
        EXPECT_EQ(problems->text(), "Поле \"Название\" сопоставлено нескольким столбцам файла.");
        EXPECT_FALSE(Named<QPushButton>(w, "Проверить")->isEnabled());
        EXPECT_FALSE(Named<QPushButton>(w, "Загрузить")->isEnabled());
        Choose(Named<QComboBox>(w, "Примечание"), "(не загружать)");
        EXPECT_FALSE(problems->isVisible());

        // Another separator reads the file again: one column, mapped to nothing.
        Choose(Named<QComboBox>(w, "Разделитель"), ",");
        EXPECT_EQ(preview->horizontalHeaderItem(0)->text(), "Название;Кол-во;Цена;Покупатель;Примечание");
        EXPECT_EQ(problems->text(), "Ни один столбец файла не сопоставлен полю объекта.");
        Choose(Named<QComboBox>(w, "Разделитель"), ";");
        EXPECT_EQ(preview->columnCount(), 5);
        EXPECT_EQ(Named<QComboBox>(w, "Кол-во")->currentText(), "(не загружать)");  // proposed anew
        Choose(Named<QComboBox>(w, "Кол-во"), "Количество");

        Click(w, "Проверить");
        EXPECT_EQ(Named<QLabel>(w, "Итог")->text(),
                  "Проверка закончена. Проверено строк: 3. Будет добавлено: 1, обновлено: 0, отказано: 2.");
        const QStringList listed = Items(Named<QListWidget>(w, "Строки с отказом и не найденные ссылки"));
        ASSERT_EQ(listed.size(), 3) << listed.join('\n').toStdString();
        EXPECT_TRUE(listed[0].startsWith("Строка 3: ")) << listed[0].toStdString();
        EXPECT_TRUE(listed[0].contains("Количество")) << listed[0].toStdString();
        EXPECT_TRUE(listed[1].startsWith("Строка 4: ")) << listed[1].toStdString();
        EXPECT_EQ(listed[2], "Не найдены записи для текстов: Покупатель: Незнакомка");

        TBoxAnswers answers({QMessageBox::Ok});
        Click(w, "Загрузить");
        EXPECT_EQ(answers.Texts,
                  QStringList{"Ничего не записано: отказано строк: 2. Исправьте их в файле и повторите."});
        EXPECT_TRUE(w->grab().save("/tmp/import-window.png"));
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(Count("ITEM"), 0);
    EXPECT_EQ(Grid->Rows.Count(), 0);
}

// A good file: "Загрузить" says what it will write, "Да" writes it, the grid
// reads its rows again and shows them; then the same file in "Добавление и
// обновление" by the name adds nothing and changes what the file changed.
TEST_F(ImportWindowTest, LoadsAfterTheQuestionAndTheGridShowsTheRows)
{
    const QString path = WriteCsv("items.txt", "Название\tКоличество\tПокупатель\n"
                                               "болт\t10\tРомашка\n"
                                               "гайка\t7\tЛютик\n");
    const bool shown = InWindow(path, [&](TWinImport* w) {
        EXPECT_EQ(Named<QComboBox>(w, "Разделитель")->currentText(), "Табуляция");
        TBoxAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
        Click(w, "Загрузить");
        EXPECT_EQ(answers.Texts, QStringList({"Загрузить в «Товары» строк: 2?\rБудет добавлено записей: 2, обновлено: 0.",
                                              "Загружено. Добавлено: 2, обновлено: 0."}));
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(Scalar("select cast(list(ITEM_NAME || '=' || ITEM_QTY || '/' || CUST_NAME, ' ') as varchar(200)) from (select ITEM_NAME, "
                     "ITEM_QTY, CUST_NAME from ITEM join CUST using (CUST_ID) order by ITEM_ID)"),
              "болт=10/Ромашка гайка=7/Лютик");
    ASSERT_EQ(Grid->Rows.Count(), 2);
    EXPECT_EQ(Grid->Model()->index(1, 1).data().toString(), "гайка");

    WriteCsv("items.txt", "Название\tКоличество\tПокупатель\n"
                          "болт\t10\tРомашка\n"
                          "гайка\t8\tЛютик\n");
    EXPECT_TRUE(InWindow(path, [&](TWinImport* w) {
        Choose(Named<QComboBox>(w, "Режим"), "Добавление и обновление");
        // Товары have no main field: the field to find records by is chosen.
        EXPECT_EQ(Named<QLabel>(w, "Ошибки сопоставления")->text(),
                  "Не выбрано поле, по которому искать записи для обновления.");
        Choose(Named<QComboBox>(w, "Искать по"), "Название");
        TBoxAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
        Click(w, "Загрузить");
        EXPECT_EQ(answers.Texts.value(1), "Загружено. Добавлено: 0, обновлено: 2.");
    }));
    EXPECT_EQ(Count("ITEM"), 2);
    EXPECT_EQ(Scalar("select ITEM_QTY from ITEM where ITEM_NAME = 'гайка'"), "8");
}

// Files the window cannot show are named in one message and open nothing;
// a file of headings only is named when it is checked; a read-only grid
// offers no import.
TEST_F(ImportWindowTest, FilesThatCannotBeImportedAreNamed)
{
    const struct {
        const char* File;
        QByteArray Bytes;
        const char* Told;
    } cases[] = {
        {"empty.csv", "", "Файл «empty.csv» пуст."},
        {"text.xlsx", "Название;Количество\r\nболт;1\r\n", "Файл «text.xlsx» не является книгой Excel (.xlsx): у него другое содержимое."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QString path = WriteCsv(c.File, c.Bytes);
        QString told;
        AnswerSaveDialog(path);
        AnswerMessageBox(QMessageBox::Ok, &told);
        ChooseFromContextMenu(Grid->vt, QPoint(5, 5), "Импорт…");
        EXPECT_EQ(told, c.Told);
    }
    const QString headings = WriteCsv("headings.csv", "Название;Количество\r\n");
    EXPECT_TRUE(InWindow(headings, [&](TWinImport* w) {
        TBoxAnswers answers({QMessageBox::Ok});
        Click(w, "Проверить");
        EXPECT_EQ(answers.Texts, QStringList{"В файле «headings.csv» нет строк с данными: только заголовок."});
    }));
    EXPECT_EQ(Count("ITEM"), 0);

    // A grid whose rows are shown only offers no import.
    EXPECT_TRUE(CanImport(*Grid));
    Grid->ReadOnly = true;
    EXPECT_FALSE(CanImport(*Grid));
}

}  // namespace
