// The about box.
#include "app/Unit2.h"

#include "app/pictures.h"

// Both click handlers below and the main window's Image1Click go through this pointer and not
// through the object clicked, so it has to be set before any of them runs.
TForm2* Form2 = nullptr;

// The window's stored layout.
TForm2::TForm2(TComponent* owner) : TForm(owner) {
    SetName("Form2");
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetBorderWidth(2);
    // Gives the position; the size of 0 by 0 is replaced by the next call. The contents fit 352 by
    // 145: the memo ends at 152 + 193 = 345 across and 8 + 129 = 137 down.
    SetBounds(350, 206, 0, 0);
    SetClientSize(352, 145);
    SetColor(clAppWorkSpace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    SetCaption("Form2");
    OnClick = [this](TObject* sender) { FormClick(sender); };

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetBounds(8, 8, 128, 128);
    Image1->SetEnabled(false);
    Image1->SetParent(this);
    LoadEmbeddedJpeg(Image1->Picture(), "About.jpg");
    Image1->OnClick = [this](TObject* sender) { Image1Click(sender); };

    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetBounds(152, 8, 193, 129);
    Memo1->SetBorderStyle(bsNone);
    // Disabled, the memo takes no typing, so its text stays as added below.
    Memo1->SetEnabled(false);
    Memo1->SetParent(this);
    TStrings* lines = Memo1->Lines();
    lines->Add("                  Версия 1.000");
    lines->Add("");
    lines->Add("    Екстракция альфа-канала PNG ");
    lines->Add(" и сохранения  результатов  в файл.");
    lines->Add("");
    lines->Add("Работает на Qt 6, zlib");
    lines->Add("и libjpeg-turbo.");
    lines->Add("Об ошибках сообщайте в");
    lines->Add("трекер задач проекта.");
}

// Both act on the box itself, whatever was clicked.
void TForm2::FormClick(TObject*) { Form2->Hide(); }

void TForm2::Image1Click(TObject*) { Form2->Hide(); }
