// The yardstick of the stream benchmark: a plain C program that reads the
// answers of a redirected run with scanf and prints the bytes that the
// program prints for them with stdio. It knows only the section check: the
// rest of the dialogue is that of the worked example, which every input of
// the benchmark ends with (the benchmark checks that the bytes agree).
//   plain_printer < ANSWERS > TRANSCRIPT
#include <stdio.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

static const char kHead[] =
    "__________________________________________________________________\r\n"
    "Programma per la verifica di un dissabbiatore longitudinale ideale\r\n"
    "Con l'impostazione elementare\r\n"
    "A cura degli sviluppatori, guida: README.md\r\n"
    " \r\n"
    "____________________________\r\n"
    "___________________________________________________________\r\n"
    "Verifica della velocita' nella sezione di riduzione Q/A < u\r\n";

static const char kTail[] =
    " \r\n"
    "_______________________________________________________\r\n"
    "_____________________________________\r\n"
    "Calcolo iterativo del coefficiente CD\r\n"
    " \r\n"
    "CD            W             RE            CDP\r\n"
    " 0.4           0.1974749     88.86368      1.25296\r\n"
    " 1.25296       0.1115766     50.20948      1.764819\r\n"
    " 1.764819      0.09401382    42.30622      1.955822\r\n"
    " 1.955822      0.0893053     40.18738      2.017056\r\n"
    " 2.017056      0.08793927    39.57267      2.035797\r\n"
    " 2.035797      0.08753356    39.3901       2.041453\r\n"
    " 2.041453      0.08741221    39.33549      2.043154\r\n"
    " \r\n"
    "_________________________________________________________________________\r\n"
    "W= 0.08741221 m/s           U= 0.3 m/s    V= 0.04637253 m/s\r\n"
    "T= 15.09514 sec             A= 0.91 mq\r\n"
    " \r\n"
    "LEGENDA:\r\n"
    "W = velocita' di caduta in acqua ferma\r\n"
    "U = velocita' media orizzontale\r\n"
    "V = velocita' di caduta della particella in moto con velocita' U\r\n"
    "T = tempo di caduta delle particelle (H/V)\r\n"
    "A = area superficie utile\r\n"
    " \r\n"
    "Per la lunghezza della zona utile di prima approssimazione L[m]= 4.528543\r\n"
    "il tempo di percorrenza T'=L*(Q*A)^-1, e'  27.47316 s\r\n"
    " \r\n"
    " \r\n"
    "Per L= 2.553498 m, T'= 15.49122 s > T= 15.09514 s\r\n"
    "_________________________________________________________________________\r\n"
    "La lunghezza totale del dissabbiatore Ltot=L+H e' quindi 3.253498 m\r\n"
    " \r\n";

// "%.7g" with a leading blank for a value that is not negative.
static void number(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.7g", (double)value);
    if (text[0] != '-') fputc(' ', stdout);
    fputs(text, stdout);
}

int main(void) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, as the program writes them
#endif
    float q = 0, u = 0, b = 0, h = 0, a = 0;
    fputs(kHead, stdout);
    if (scanf("%f %f", &q, &u) != 2) return 1;
    while (((long double)0.001 * q) / a > u) {
        if (scanf("%f %f", &b, &h) != 2) return 1;
        a = (float)((long double)h * b);
        float qa = (float)(((long double)0.001 * q) / a);
        int refused = ((long double)0.001 * q) / a > u;
        fputs(" \r\nQ/A=", stdout);
        number(qa);
        fputs(refused ? " m/s > u=" : " m/s < u=", stdout);
        number(u);
        fputs(refused ? " m/s, cambia le dimensioni\r\n" : " m/s, verifica soddisfatta\r\n", stdout);
    }
    fputs(kTail, stdout);
    return 0;
}
