// The main window and its commands.
#include "app/Unit1.h"

#include "app/Unit2.h"
#include "app/batch.h"
#include "app/maskextract.h"
#include "app/pictures.h"
#include "app/tooltexts.h"
#include "toolkit/forms/msgdlg.h"

TForm1* Form1 = nullptr;
TPNGObject* SourcePng = nullptr;
TBitmap* WorkBitmap = nullptr;
TBitmap* MaskBitmap = nullptr;

namespace {

constexpr TColor StripColor = 249855;  // red 255, green 207, blue 3
// The smallest client area: the command strip whole, up to where the PNG is
// drawn, and below the last command.
constexpr int MinClientWidth = 176;
constexpr int MinClientHeight = 316;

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
    SetConstraints({MinClientWidth + 2 * BorderWidth(), MinClientHeight + 2 * BorderWidth()});
    OnDropFiles = [this](TObject*, const std::vector<std::string>& files) { LoadPng(files.front()); };

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetBounds(0, 0, 153, 1600);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(StripColor);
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

    Label1 = MakeCommand(216, "Load PNG", "Ctrl+O", &TForm1::Label1Click);
    Label1->SetName("Label1");
    Label2 = MakeCommand(240, "Make Mask", "Ctrl+M", &TForm1::Label2Click);
    Label2->SetName("Label2");
    Label4 = MakeCommand(264, "Save Mask", "Ctrl+S", &TForm1::Label4Click);
    Label4->SetName("Label4");
    Label5 = MakeCommand(288, "Clear", "Ctrl+L", &TForm1::Label5Click);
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
    sd->Options = ofHideReadOnly | ofEnableSizing | ofOverwritePrompt;
}

// A label that acts as a command button; the keys do the same, and the
// label's tooltip names them.
TLabel* TForm1::MakeCommand(int top, const char* caption, const char* keys, void (TForm1::*handler)(TObject*)) {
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
    label->SetHint(std::string(caption) + " (" + keys + ")");
    label->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    AddShortCut(keys, [this, handler, label](TObject*) { (this->*handler)(label); });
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

// Load PNG.
void TForm1::Label1Click(TObject*) {
    if (!op->Execute()) return;
    LoadPng(op->FileName);
}

// The image is drawn on the window, not remembered by it. A read that fails
// still leaves in SourcePng what it got of the file.
void TForm1::LoadPng(const std::string& fileName) {
    std::string file = ExpandFileName(fileName);
    op->InitialDir = ExtractFileDir(file);
    op->FileName = file;
    LoadedFile_ = file;
    SourcePng->LoadFromFile(file);
    Canvas()->Draw(176, 0, SourcePng);
}

void TForm1::LoadPngAtStart(const std::string& fileName) {
    Application->Queue([fileName] {
        if (Form1 != nullptr) Form1->LoadPng(fileName);
    });
}

// Make Mask. An image without alpha channel leaves the earlier mask in place.
void TForm1::Label2Click(TObject*) {
    if (!ExtractAlphaMask(SourcePng, WorkBitmap, MaskBitmap)) {
        ShowMessage(SImageHasNoAlpha);
        return;
    }
    im2->Picture()->Assign(MaskBitmap);
    MaskFile_ = LoadedFile_;
}

// Save Mask: written as BMP whatever the extension, under the name the batch
// command gives it beside its image unless the user chooses another.
void TForm1::Label4Click(TObject*) {
    if (im2->Picture()->Graphic() == nullptr) {
        ShowMessage(SNoMaskToSave);
        return;
    }
    sd->DefaultExt = TPicture::GraphicExtension(&TBitmap::ClassInfo);
    sd->Filter = TPicture::GraphicFilter(&TBitmap::ClassInfo);
    sd->InitialDir = ExtractFileDir(MaskFile_);
    sd->FileName = MaskFileName(MaskFile_, "");
    if (!sd->Execute()) return;
    im2->Picture()->SaveToFile(sd->FileName);
}

// Clear: the window is rendered anew, which wipes the PNG drawn on it.
void TForm1::Label5Click(TObject*) { Invalidate(); }

void TForm1::Image1Click(TObject*) { Form2->Show(); }
