#include "CardConfFixture.h"

// The names are indexed by the TCtrlType value, so their order must follow the enum. There are 11
// entries.
const char* KindName(TCtrlType t)
{
    static const char* names[] = {"Root",       "PageControl", "TabSheet", "EditStr",  "EditInt",  "EditNum134",
                                  "EditNum143", "EditNum152",  "EditObj",  "DateEdit", "CheckBox"};
    return names[t];
}

QString TabText(const TWinCtrl* tab)
{
    // Climbs the ancestors to the first QTabWidget. The page is not that widget's direct child, so
    // a plain parent lookup would miss it.
    QWidget* page = tab->WinControl;
    for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs->tabText(tabs->indexOf(page));
    return "<no tab>";
}

QTabWidget* TabsOf(const TWinCtrl* pageControl) { return qobject_cast<QTabWidget*>(pageControl->WinControl.data()); }

QStringList CardConfTest::Labels() const
{
    QStringList texts;
    for (QLabel* l : Conf->ConfWinCard->Form->findChildren<QLabel*>())
        texts << l->text();
    // Sorted so that comparisons do not depend on the order in which widgets were created.
    texts.sort();
    return texts;
}

int CardConfTest::TabsCard()
{
    TCard card;
    card.Id = GenId("CARD_ID");
    card.Obj = Doc;
    card.Capt = "С вкладками";
    card.Name = "DOC_TABS";
    card.Width = 640, card.HeightAtr = 440, card.HeightDet = 200;
    card.CreateCard();
    TCtrl* root = card.RootCtrl.get();
    AddCtrl(root, ctEditStr, Fld("DOC", "DOC_NAME"));
    for (const char* f : {"DOC_TOTAL", "DOC_DOUBLE"}) {
        TCtrl* c = AddCtrl(root, ctEditNum152, Fld("DOC", f));
        c->ROAdd = c->ROEdt = true;
    }
    TCtrl* pc = AddCtrl(root, ctPageControl);
    AddCtrl(AddCtrl(pc, ctTabSheet, nullptr, "Основное"), ctEditInt, Fld("DOC", "DOC_QTY"));
    AddCtrl(AddCtrl(pc, ctTabSheet, nullptr, "Прочее"), ctBoolean, Fld("DOC", "DOC_DONE"));
    // Committed so that the card outlasts the rollback Save does.
    card.SaveTree();
    DBCommit();
    return card.Id;
}

int CardConfTest::BareCard(TObj* obj, int width, const QString& name)
{
    TCard card;
    card.Id = GenId("CARD_ID");
    card.Obj = obj;
    card.Capt = obj->Capt;
    card.Name = name;
    card.Width = width, card.HeightAtr = 320, card.HeightDet = 0;
    card.CreateCard();
    DBCommit();
    return card.Id;
}

QStringList CardConfTest::ShownRows() const
{
    QStringList rows;
    int counter = 0;
    // Each row's slot is reserved before the children are visited, so a parent is listed above its
    // children. The slot is filled afterwards, once rgt is known. Example: a root with two leaf
    // children gives root 1/6, first child 2/3 and second child 4/5.
    std::function<void(TWinCtrl*)> visit = [&](TWinCtrl* w) {
        const int at = rows.size();
        rows << QString();
        const int lft = ++counter;
        for (const auto& child : *w)
            visit(child.get());
        const int rgt = ++counter;
        const TCtrlType t = w->Ctrl->CtrlType;
        const bool editor = IsEditorCtrl(t);
        QStringList r{KindName(t), w->Ctrl->Fld ? w->Ctrl->Fld->Field : "-", QString::number(lft),
                      QString::number(rgt)};
        const QRect g = w->CtrlRect();
        const auto n = [](int v) { return QString::number(v); };
        // Geometry is given only for page controls and editors, and height only for page controls,
        // date edits and check boxes. Every other column holds "-".
        if (t == ctPageControl || editor)
            r << n(g.left()) << n(g.top()) << n(g.width());
        else
            r << "-" << "-" << "-";
        r << (t == ctPageControl || t == ctDateEdit || t == ctBoolean ? n(g.height()) : "-");
        if (editor)
            r << n(w->LabelPos().x()) << n(w->LabelPos().y());
        else
            r << "-" << "-";
        r << "-" << "-";
        // The text column holds a tab sheet's caption, or the label of an editor that has no
        // field.
        r << (t == ctTabSheet ? TabText(w) : editor && !w->Ctrl->Fld ? w->LabelCtrl->text() : "-");
        r << n(w->Ctrl->ROAdd) << n(w->Ctrl->ROEdt);
        rows[at] = r.join('|');
    };
    visit(Conf->ConfWinCard->WinAtr->RootWinCtrl.get());
    return rows;
}

void CardConfTest::SetUp()
{
    ConfTest::SetUp();
    // Parented to Host; ProcessEvents lets the designer lay itself out before a test reads it.
    Conf = std::make_unique<TWinCardConf>(Host.get(), Host.get());
    Conf->SetAlign(alClient);
    ProcessEvents();
}

void CardConfTest::TearDown()
{
    // Destroyed while its parent Host still exists, before ConfTest tears the host down.
    Conf.reset();
    ConfTest::TearDown();
}
