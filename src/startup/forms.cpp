#include "startup/forms.h"

#include "accessibility.h"
#include "discount/form4.h"
#include "look.h"
#include "output/form3.h"
#include "pricelist/form2.h"
#include "startup/form1.h"

#include <QGuiApplication>

Forms::Forms(platform::Desktop& desktop)
    : m_desktop(desktop)
{
    platform::useFormLook();
    platform::useAccessibleControls();
    // Task bars and window switchers show the program's own icon: the
    // desktop's, where it is installed, or the one built in.
    QGuiApplication::setWindowIcon(platform::programIcon());
}

Forms::~Forms()
{
    delete m_form3;
}

void Forms::start()
{
    form1().Form_Load();
}

Form1& Forms::form1()
{
    if (!m_form1)
        m_form1 = std::make_unique<Form1>(*this);
    return *m_form1;
}

Form2& Forms::form2()
{
    if (!m_form2)
        m_form2 = std::make_unique<Form2>(*this);
    return *m_form2;
}

Form3& Forms::form3()
{
    if (!m_form3)
        m_form3 = new Form3(*this);
    return *m_form3;
}

Form4& Forms::form4()
{
    if (!m_form4)
        m_form4 = std::make_unique<Form4>(*this);
    return *m_form4;
}

std::optional<platform::Language> Forms::language()
{
    return form1().language();
}
