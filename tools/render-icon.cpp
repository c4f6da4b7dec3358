// render-icon: writes a picture (the program's XPM icon) as a PNG of the given square size, scaled
// pixel for pixel, for the icon theme. Runs at build time; needs no display.
// Usage: render-icon INPUT OUTPUT.png SIZE
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: render-icon INPUT OUTPUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[3]);
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    if (size <= 0) {
        std::fprintf(stderr, "render-icon: bad size %s\n", argv[3]);
        return 2;
    }
    // Whole multiples of the drawn size keep its hard pixel edges; nearest-pixel scaling does that.
    image =
        image.convertToFormat(QImage::Format_ARGB32).scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "render-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
