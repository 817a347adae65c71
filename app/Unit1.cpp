// The main window and its commands.
#include "app/Unit1.h"

#include "app/Unit2.h"
#include "app/maskextract.h"
#include "app/pictures.h"

TForm1* Form1 = nullptr;
TPNGObject* SourcePng = nullptr;
TBitmap* WorkBitmap = nullptr;
TBitmap* MaskBitmap = nullptr;

namespace {

constexpr TColor kStripColor = 249855;  // red 255, green 207, blue 3

}  // namespace

// The window's stored layout.
TForm1::TForm1(TComponent* owner) : TForm(owner) {
    SetName("Form1");
    SetBorderStyle(bsSizeable);
    SetBounds(1, 0, 0, 0);
    SetClientSize(792, 573);
    SetAutoScroll(false);
    SetColor(clBtnFace);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    SetCaption("Извлечение альфаканала (маски) PNG и сохранение  в BMP");
    LoadEmbeddedBitmap(Icon(), "Icon.bmp");
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetBounds(0, 0, 153, 1600);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(kStripColor);
    Panel1->SetParent(this);

    Image3 = new TImage(this);
    Image3->SetName("Image3");
    Image3->SetBounds(7, 16, 137, 153);
    Image3->SetParent(Panel1);
    LoadEmbeddedBitmap(Image3->Picture(), "Image3.bmp");

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetBounds(14, 176, 121, 25);
    Image1->SetCursor(crHandPoint);
    Image1->SetParent(Panel1);
    LoadEmbeddedBitmap(Image1->Picture(), "Image1.bmp");
    Image1->OnClick = [this](TObject* sender) { Image1Click(sender); };

    Label1 = MakeCommand(216, "Load PNG", &TForm1::Label1Click);
    Label1->SetName("Label1");
    Label2 = MakeCommand(240, "Make Mask", &TForm1::Label2Click);
    Label2->SetName("Label2");
    Label4 = MakeCommand(264, "Save Mask", &TForm1::Label4Click);
    Label4->SetName("Label4");
    Label5 = MakeCommand(288, "Clear", &TForm1::Label5Click);
    Label5->SetName("Label5");

    im2 = new TImage(this);
    im2->SetName("im2");
    im2->SetBounds(488, 0, 537, 753);
    im2->SetParent(this);

    op = new TOpenPictureDialog(this);
    op->SetName("op");
    op->Filter = "Portable Network Graphics (*.png)|*.png";
    op->InitialDir = "C:";

    sd = new TSavePictureDialog(this);
    sd->SetName("sd");
    sd->InitialDir = "C:";
    sd->Options = ofHideReadOnly | ofEnableSizing;
}

// A label that acts as a command button.
TLabel* TForm1::MakeCommand(int top, const char* caption, void (TForm1::*handler)(TObject*)) {
    auto* label = new TLabel(this);
    label->SetBounds(12, top, 129, 20);
    label->SetParent(Panel1);
    label->SetCaption(caption);
    label->SetAlignment(taCenter);
    label->SetColor(clBlack);
    label->Font()->SetName("MS Sans Serif");
    label->Font()->SetHeight(-16);
    label->Font()->SetStyle(fsBold);
    label->Font()->SetColor(clWindow);
    label->SetCursor(crHandPoint);
    label->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    return label;
}

void TForm1::FormCreate(TObject*) {
    WorkBitmap = new TBitmap;
    MaskBitmap = new TBitmap;
    SourcePng = new TPNGObject;
}

void TForm1::FormDestroy(TObject*) {
    delete WorkBitmap;
    WorkBitmap = nullptr;
    delete MaskBitmap;
    MaskBitmap = nullptr;
    delete SourcePng;
    SourcePng = nullptr;
}

// Load PNG: the image is drawn on the window, not remembered by it.
void TForm1::Label1Click(TObject*) {
    if (!op->Execute()) return;
    SourcePng->LoadFromFile(op->FileName);
    Canvas()->Draw(176, 0, SourcePng);
}

// Make Mask.
void TForm1::Label2Click(TObject*) {
    if (ExtractAlphaMask(SourcePng, WorkBitmap, MaskBitmap)) im2->Picture()->Assign(MaskBitmap);
}

// Save Mask: written as BMP whatever the extension; nothing without a mask.
void TForm1::Label4Click(TObject*) {
    sd->DefaultExt = TPicture::GraphicExtension(&TBitmap::ClassInfo);
    sd->Filter = TPicture::GraphicFilter(&TBitmap::ClassInfo);
    if (!sd->Execute()) return;
    im2->Picture()->SaveToFile(sd->FileName);
}

// Clear: the window is rendered anew, which wipes the PNG drawn on it.
void TForm1::Label5Click(TObject*) { Invalidate(); }

void TForm1::Image1Click(TObject*) { Form2->Show(); }
