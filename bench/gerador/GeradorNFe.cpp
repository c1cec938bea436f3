// Writes NF-e / NFC-e 4.00 documents that look like those a company keeps:
// compact single-line XML as returned by the tax authority, issuers with
// accented names, items with varied ICMS and PIS groups, totals that add up,
// a signature and, where it applies, the authorisation protocol.
#include "gerador/GeradorNFe.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace gerador {
namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

struct Emitente {
  const char* CnpjBase;  // first 12 digits; the check digits are computed
  const char* Nome;      // as the reader must see it (not escaped)
  const char* Fantasia;
  const char* Logradouro;
  const char* Numero;
  const char* Bairro;
  const char* CodigoMunicipio;
  const char* Municipio;
  const char* Uf;
  const char* CodigoUf;
  const char* Cep;
  const char* Fone;
  const char* Ie;
  int Crt;          // 1 Simples Nacional, 3 regime normal
  bool Industria;   // issues IPI
  bool Varejo;      // also issues NFC-e
  int Produtos[6];  // indices into kProdutos
};

struct Destinatario {
  const char* Documento;  // 14 digits CNPJ or 11 digits CPF
  const char* Nome;
  const char* Logradouro;
  const char* Numero;
  const char* Bairro;
  const char* CodigoMunicipio;
  const char* Municipio;
  const char* Uf;
  const char* Cep;
  const char* Ie;  // empty for a non-contributor
};

struct Produto {
  const char* Descricao;
  const char* Ncm;
  const char* Cest;  // empty when the item is not under tax substitution
  const char* Unidade;
  std::int64_t PrecoMinimo;  // cents
  std::int64_t PrecoMaximo;
  bool Fracionado;  // sold by weight or length
};

const Produto kProdutos[] = {
    {"Arroz Branco Tipo 1 Pacote 5kg", "10063021", "", "PCT", 2190, 3290, false},
    {"Feijão Carioca Tipo 1 1kg", "07133319", "", "PCT", 650, 1090, false},
    {"Café Torrado e Moído Extraforte 500g", "09012100", "", "PCT", 1290, 2490, false},
    {"Açúcar Cristal 2kg", "17019900", "", "PCT", 590, 990, false},
    {"Óleo de Soja Refinado 900ml", "15079011", "", "UN", 590, 1190, false},
    {"Pão Francês", "19059090", "", "KG", 1290, 1890, true},
    {"Cerveja Pilsen Lata 350ml", "22030000", "0302100", "UN", 299, 549, false},
    {"Refrigerante de Guaraná 2L", "22021000", "0300700", "UN", 599, 999, false},
    {"Pastilha de Freio Dianteira Cerâmica", "87083090", "0107900", "JG", 8990, 24990, false},
    {"Filtro de Óleo do Motor", "84212300", "0104100", "UN", 1990, 4990, false},
    {"Tecido Algodão Cru Largura 1,40m", "52081100", "", "M", 1290, 2890, true},
    {"Camiseta Malha Penteada Masculina", "61091000", "", "UN", 2990, 7990, false},
    {"Cadeira de Escritório Giratória Ergonômica", "94013000", "", "UN", 39900, 129900, false},
    {"Mesa de Jantar em Madeira Maciça 6 Lugares", "94036000", "", "UN", 149900, 489900, false},
    {"Televisor LED 43 Polegadas Smart", "85287200", "", "UN", 179900, 299900, false},
    {"Fone de Ouvido Bluetooth com Microfone", "85183000", "", "UN", 8990, 29990, false},
    {"Cimento Portland CP II 50kg", "25232910", "0500100", "SC", 3290, 4590, false},
    {"Tinta Acrílica Fosca Branca 18L", "32091010", "2400200", "LT", 19990, 44990, false},
    {"Dipirona Monoidratada 500mg 10 Comprimidos", "30049099", "1300100", "CX", 399, 1299, false},
    {"Caderno Universitário 10 Matérias 200 Folhas", "48202000", "", "UN", 1990, 3990, false},
    {"Livro Didático Língua Portuguesa 6º Ano", "49019900", "", "UN", 4990, 12990, false},
    {"Óculos de Sol Polarizado Unissex", "90041000", "", "UN", 9990, 39990, false},
    {"Notebook 15,6 Polegadas Core i5 8GB", "84713012", "", "UN", 299900, 499900, false},
    {"Ração para Bovinos Engorda 40kg", "23099090", "", "SC", 8990, 15990, false},
    {"Protetor Solar FPS 50 Loção 200ml", "33049910", "2001600", "UN", 3990, 8990, false},
};

const Emitente kEmitentes[] = {
    {"123456780001",
     "Comércio de Alimentos São João Ltda",
     "Mercado São João",
     "Rua Vergueiro",
     "1520",
     "Vila Mariana",
     "3550308",
     "São Paulo",
     "SP",
     "35",
     "04101000",
     "1133224455",
     "110042490114",
     3,
     false,
     true,
     {0, 1, 2, 3, 4, 7}},
    {"045872310001",
     "Distribuidora Paraná de Peças Automotivas S.A.",
     "Paraná Peças",
     "Avenida Comendador Franco",
     "4300",
     "Uberaba",
     "4106902",
     "Curitiba",
     "PR",
     "41",
     "81560000",
     "4130214000",
     "9044016523",
     3,
     false,
     false,
     {8, 9, 8, 9, 16, 17}},
    {"310457890001",
     "Açougue e Mercearia Irmãos Conceição Ltda",
     "Mercearia Conceição",
     "Rua Direita da Piedade",
     "87",
     "Piedade",
     "2927408",
     "Salvador",
     "BA",
     "29",
     "40070190",
     "7132415566",
     "065874123",
     1,
     false,
     true,
     {0, 1, 3, 4, 5, 6}},
    {"087654320001",
     "Indústria Têxtil Cataguases Ltda",
     "Têxtil Cataguases",
     "Avenida Astolfo Dutra",
     "2100",
     "Centro",
     "3115300",
     "Cataguases",
     "MG",
     "31",
     "36770000",
     "3234228100",
     "1530456780086",
     3,
     true,
     false,
     {10, 11, 10, 11, 10, 11}},
    {"215478960001",
     "Farmácia Popular do Nordeste Ltda",
     "Farmácia Popular",
     "Avenida Conde da Boa Vista",
     "250",
     "Boa Vista",
     "2611606",
     "Recife",
     "PE",
     "26",
     "50060002",
     "8134125050",
     "032145678",
     3,
     false,
     true,
     {18, 24, 18, 24, 18, 24}},
    {"336699110001",
     "Padaria Pão Dourado Eireli",
     "Pão Dourado",
     "Rua José do Patrocínio",
     "610",
     "Cidade Baixa",
     "4314902",
     "Porto Alegre",
     "RS",
     "43",
     "90050002",
     "5132267788",
     "0961234567",
     1,
     false,
     true,
     {5, 2, 3, 7, 6, 5}},
    {"078945610001",
     "Móveis Gaúchos Indústria e Comércio Ltda",
     "Móveis Gaúchos",
     "Rua Sinimbu",
     "1800",
     "Centro",
     "4305108",
     "Caxias do Sul",
     "RS",
     "43",
     "95020002",
     "5432201900",
     "0290456781",
     3,
     true,
     false,
     {12, 13, 12, 13, 12, 13}},
    {"147258360001",
     "Eletrônica Amazônia Comércio de Equipamentos Ltda",
     "Amazônia Eletro",
     "Avenida Djalma Batista",
     "1661",
     "Chapada",
     "1302603",
     "Manaus",
     "AM",
     "13",
     "69050010",
     "9232165544",
     "041234567",
     3,
     true,
     true,
     {14, 15, 22, 14, 15, 22}},
    {"258369140001",
     "Souza & Filhos Materiais de Construção Ltda",
     "Souza & Filhos",
     "Avenida Anhanguera",
     "5110",
     "Setor Central",
     "5208707",
     "Goiânia",
     "GO",
     "52",
     "74043011",
     "6232128899",
     "104567892",
     1,
     false,
     true,
     {16, 17, 16, 17, 16, 17}},
    {"369147250001",
     "Café Torrado Serra Catarinense Ltda",
     "Serra Catarinense",
     "Rua XV de Novembro",
     "3200",
     "Glória",
     "4209102",
     "Joinville",
     "SC",
     "42",
     "89216202",
     "4734221100",
     "254789632",
     3,
     true,
     false,
     {2, 2, 3, 2, 3, 2}},
    {"159357480001",
     "Livraria e Papelaria Páginas Mineiras Ltda",
     "Páginas Mineiras",
     "Rua da Bahia",
     "1148",
     "Centro",
     "3106200",
     "Belo Horizonte",
     "MG",
     "31",
     "30160011",
     "3132147788",
     "0623456780045",
     1,
     false,
     true,
     {19, 20, 19, 20, 19, 20}},
    {"357159260001",
     "Atacadão Ceará Distribuição de Bebidas Ltda",
     "Atacadão Ceará",
     "Avenida Bezerra de Menezes",
     "2450",
     "São Gerardo",
     "2304400",
     "Fortaleza",
     "CE",
     "23",
     "60325004",
     "8532874455",
     "061234578",
     3,
     false,
     false,
     {6, 7, 6, 7, 6, 7}},
    {"456123780001",
     "Óticas Visão Clara do Pará Ltda",
     "Visão Clara",
     "Travessa Padre Eutíquio",
     "1078",
     "Batista Campos",
     "1501402",
     "Belém",
     "PA",
     "15",
     "66023710",
     "9132415566",
     "152345678",
     1,
     false,
     true,
     {21, 24, 21, 24, 21, 21}},
    {"789456120001",
     "Tecnologia Brasília Soluções em Informática Ltda",
     "TecBrasília",
     "SCS Quadra 2 Bloco C",
     "22",
     "Asa Sul",
     "5300108",
     "Brasília",
     "DF",
     "53",
     "70302000",
     "6133224411",
     "0745678900123",
     3,
     false,
     true,
     {22, 15, 14, 22, 15, 19}},
    {"852741960001",
     "Agropecuária Rondônia Insumos Rurais Ltda",
     "Agro Rondônia",
     "Avenida Sete de Setembro",
     "1200",
     "Centro",
     "1100205",
     "Porto Velho",
     "RO",
     "11",
     "76801097",
     "6932245566",
     "00000001234567",
     3,
     false,
     false,
     {23, 23, 23, 23, 23, 23}},
};

const Destinatario kDestinatarios[] = {
    {"61585865000151", "Supermercados Boa Esperança Ltda", "Avenida Norte-Sul", "900", "Cambuí",
     "3509502", "Campinas", "SP", "13025320", "244123456117"},
    {"33592510000154", "Construtora Horizonte Azul S.A.", "Avenida Presidente Vargas", "417",
     "Centro", "3304557", "Rio de Janeiro", "RJ", "20071003", "86123456"},
    {"28127603000178", "Hospital São Lucas da Serra Ltda", "Rua Sete de Setembro", "155", "Centro",
     "3205309", "Vitória", "ES", "29015000", "082456789"},
    {"75315948000126", "Oficina Mecânica Irmãos Peçanha Ltda", "Rua Sergipe", "1201", "Centro",
     "4113700", "Londrina", "PR", "86010360", "9012345612"},
    {"08241754000145", "Restaurante Sabor Nordestino Ltda", "Avenida Engenheiro Roberto Freire",
     "3100", "Ponta Negra", "2408102", "Natal", "RN", "59090000", "201234567"},
    {"52998224725", "Maria José da Conceição", "Rua Chile", "12", "Centro", "2927408", "Salvador",
     "BA", "40020000", ""},
    {"11144477735", "João Carlos Assunção Müller", "Rua Felipe Schmidt", "515", "Centro", "4205407",
     "Florianópolis", "SC", "88010001", ""},
    {"02558157000162", "Comercial Três Irmãos Atacadista Ltda", "Avenida Goiás", "2150",
     "Setor Norte Ferroviário", "5208707", "Goiânia", "GO", "74063010", "103456789"},
};

// The ICMS groups an item can carry.
enum class Grupo { ICMS00, ICMS10, ICMS20, ICMS40, ICMS60, ICMS70, SN101, SN102, SN500 };

struct Totais {
  std::int64_t vBC = 0, vICMS = 0, vICMSDeson = 0, vFCPUFDest = 0, vICMSUFDest = 0,
               vICMSUFRemet = 0, vFCP = 0, vBCST = 0, vST = 0, vFCPST = 0, vFCPSTRet = 0, vProd = 0,
               vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0, vIPIDevol = 0, vPIS = 0,
               vCOFINS = 0, vOutro = 0, vTotTrib = 0;
};

// Appends unsigned `valor` with at least `largura` digits (zeros on the left).
void AnexarInteiro(std::string& s, std::uint64_t valor, int largura = 0) {
  char buf[24];
  auto fim = std::to_chars(buf, buf + sizeof buf, valor).ptr;
  for (int falta = largura - static_cast<int>(fim - buf); falta > 0; --falta) s += '0';
  s.append(buf, fim);
}

// Appends an amount held in hundredths as "1234.56".
void AnexarCentesimos(std::string& s, std::int64_t valor) {
  if (valor < 0) {
    s += '-';
    valor = -valor;
  }
  AnexarInteiro(s, static_cast<std::uint64_t>(valor / 100));
  s += '.';
  AnexarInteiro(s, static_cast<std::uint64_t>(valor % 100), 2);
}

std::string Centesimos(std::int64_t valor) {
  std::string s;
  AnexarCentesimos(s, valor);
  return s;
}

// Appends text with the characters that XML reserves escaped.
void AnexarTexto(std::string& s, const char* texto, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    switch (texto[i]) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      default:
        s += texto[i];
    }
  }
}
void AnexarTexto(std::string& s, const std::string& texto) {
  AnexarTexto(s, texto.data(), texto.size());
}
void AnexarTexto(std::string& s, const char* texto) {
  AnexarTexto(s, texto, std::char_traits<char>::length(texto));
}

// Check digits of a CNPJ whose first 12 digits are given.
std::string CompletarCnpj(const char* base12) {
  std::string cnpj(base12);
  for (int rodada = 0; rodada < 2; ++rodada) {
    int soma = 0, peso = 2;
    for (auto i = cnpj.size(); i-- > 0;) {
      soma += (cnpj[i] - '0') * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    int resto = soma % 11;
    cnpj += static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
  }
  return cnpj;
}

const std::string& CnpjEmitente(std::size_t indice) {
  static const auto tabela = [] {
    std::vector<std::string> v;
    for (const auto& e : kEmitentes) v.push_back(CompletarCnpj(e.CnpjBase));
    return v;
  }();
  return tabela[indice];
}

struct Data {
  int Ano, Mes, Dia, Hora, Minuto, Segundo;
};

// Appends a date and time in the layout's form with the Brasília offset.
void AnexarDataHora(std::string& s, const Data& d) {
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Ano), 4);
  s += '-';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Mes), 2);
  s += '-';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Dia), 2);
  s += 'T';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Hora), 2);
  s += ':';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Minuto), 2);
  s += ':';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Segundo), 2);
  s += "-03:00";
}

std::string TextoDataHora(const Data& d) {
  std::string s;
  AnexarDataHora(s, d);
  return s;
}

const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char* const kHex = "0123456789ABCDEF";

// The writing of one document: the generator's random sequence and buffer.
class Escrita {
 public:
  Escrita(std::uint64_t& estado, std::string& s) : estado_(estado), s_(s) {}

  std::uint64_t Sortear() {
    // splitmix64: fast, good enough for test data, and the same everywhere.
    std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::int64_t Entre(std::int64_t minimo, std::int64_t maximo) {
    return minimo +
           static_cast<std::int64_t>(Sortear() % static_cast<std::uint64_t>(maximo - minimo + 1));
  }
  bool Chance(int porcento) { return Entre(0, 99) < porcento; }

  void Abrir(const char* nome) {
    s_ += '<';
    s_ += nome;
    s_ += '>';
  }
  void Fechar(const char* nome) {
    s_ += "</";
    s_ += nome;
    s_ += '>';
  }
  void Campo(const char* nome, const char* texto) {
    Abrir(nome);
    AnexarTexto(s_, texto);
    Fechar(nome);
  }
  void Campo(const char* nome, const std::string& texto) {
    Abrir(nome);
    AnexarTexto(s_, texto);
    Fechar(nome);
  }
  void Numero(const char* nome, std::uint64_t valor, int largura = 0) {
    Abrir(nome);
    AnexarInteiro(s_, valor, largura);
    Fechar(nome);
  }
  void Valor(const char* nome, std::int64_t centesimos) {
    Abrir(nome);
    AnexarCentesimos(s_, centesimos);
    Fechar(nome);
  }
  // Rates and quantities with four decimals: `centesimos` 1800 is "18.0000".
  void Decimal4(const char* nome, std::int64_t centesimos) {
    Abrir(nome);
    AnexarCentesimos(s_, centesimos);
    s_ += "00";
    Fechar(nome);
  }
  // Appends the base64 text of `bytes` random bytes, padding included.
  void Base64(std::size_t bytes) {
    const std::size_t caracteres = (bytes * 4 + 2) / 3;
    for (std::size_t i = 0; i < caracteres;) {
      std::uint64_t bits = Sortear();
      for (int k = 0; k < 10 && i < caracteres; ++k, ++i, bits >>= 6) {
        // The last character carries only the bits left of the last byte.
        const std::size_t sobra = i + 1 == caracteres ? (bytes * 8) % 6 : 0;
        const std::uint64_t mascara = sobra == 2 ? 0x30 : sobra == 4 ? 0x3C : 0x3F;
        s_ += kBase64[bits & mascara];
      }
    }
    for (std::size_t i = caracteres; i % 4 != 0; ++i) s_ += '=';
  }
  void Hex(std::size_t n) {
    for (std::size_t i = 0; i < n;) {
      std::uint64_t bits = Sortear();
      for (int k = 0; k < 16 && i < n; ++k, ++i, bits >>= 4) s_ += kHex[bits & 15];
    }
  }
  void DataHora(const char* nome, const Data& d) {
    Abrir(nome);
    AnexarDataHora(s_, d);
    Fechar(nome);
  }

  void Assinatura(const std::string& referencia) {
    s_ +=
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#";
    s_ += referencia;
    s_ +=
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>";
    Base64(20);
    s_ += "</DigestValue></Reference></SignedInfo><SignatureValue>";
    Base64(256);
    s_ += "</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIH";
    Base64(static_cast<std::size_t>(Entre(380, 420)) * 3);
    s_ += "</X509Certificate></X509Data></KeyInfo></Signature>";
  }

  std::string& Saida() { return s_; }

 private:
  std::uint64_t& estado_;
  std::string& s_;
};

// Writes one note document into the buffer and fills `nota`.
void EscreverNota(Escrita& e, TipoDocumento tipo, std::uint32_t numero, NotaGerada& nota) {
  std::string& s = e.Saida();
  const bool nfce = tipo == TipoDocumento::NFCeAutorizada;

  std::size_t indiceEmitente;
  do {
    indiceEmitente =
        static_cast<std::size_t>(e.Entre(0, static_cast<std::int64_t>(std::size(kEmitentes)) - 1));
  } while (nfce && !kEmitentes[indiceEmitente].Varejo);
  const Emitente& emit = kEmitentes[indiceEmitente];
  const std::string& cnpj = CnpjEmitente(indiceEmitente);

  // An NFC-e goes to an unnamed consumer most of the time.
  const Destinatario* dest = nullptr;
  if (!nfce || e.Chance(15)) {
    dest = &kDestinatarios[e.Entre(0, static_cast<std::int64_t>(std::size(kDestinatarios)) - 1)];
  }
  const bool consumidor = dest && dest->Ie[0] == '\0';
  const bool interestadual = !nfce && dest && std::string_view(dest->Uf) != emit.Uf;
  const bool devolucao = !nfce && emit.Industria && e.Chance(4);
  const bool importacao = !nfce && !devolucao && emit.Crt == 3 && e.Chance(3);

  const Data d{static_cast<int>(e.Entre(2018, 2024)), static_cast<int>(e.Entre(1, 12)),
               static_cast<int>(e.Entre(1, 28)),      static_cast<int>(e.Entre(7, 20)),
               static_cast<int>(e.Entre(0, 59)),      static_cast<int>(e.Entre(0, 59))};
  const int modelo = nfce ? 65 : 55;
  const int serie = e.Chance(85) ? 1 : static_cast<int>(e.Entre(2, 9));
  const auto cnf = static_cast<std::uint64_t>(e.Entre(10000000, 99999999));

  std::string chave;
  chave.reserve(44);
  chave += emit.CodigoUf;
  AnexarInteiro(chave, static_cast<std::uint64_t>(d.Ano % 100), 2);
  AnexarInteiro(chave, static_cast<std::uint64_t>(d.Mes), 2);
  chave += cnpj;
  AnexarInteiro(chave, static_cast<std::uint64_t>(modelo), 2);
  AnexarInteiro(chave, static_cast<std::uint64_t>(serie), 3);
  AnexarInteiro(chave, numero, 9);
  chave += '1';
  AnexarInteiro(chave, cnf, 8);
  const int dv = DigitoVerificador(chave);
  chave += static_cast<char>('0' + dv);

  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const bool comProtocolo = tipo != TipoDocumento::NFeSemProtocolo;
  if (comProtocolo) {
    s += "<nfeProc xmlns=\"";
    s += kNamespaceNFe;
    s += "\" versao=\"4.00\"><NFe>";
  } else {
    s += "<NFe xmlns=\"";
    s += kNamespaceNFe;
    s += "\">";
  }
  s += "<infNFe Id=\"NFe";
  s += chave;
  s += "\" versao=\"4.00\">";

  // ide
  e.Abrir("ide");
  e.Campo("cUF", emit.CodigoUf);
  e.Numero("cNF", cnf, 8);
  e.Campo("natOp", devolucao    ? "Devolução de mercadoria"
                   : importacao ? "Importação de mercadoria para revenda"
                                : "Venda de mercadoria");
  e.Numero("mod", static_cast<std::uint64_t>(modelo));
  e.Numero("serie", static_cast<std::uint64_t>(serie));
  e.Numero("nNF", numero);
  e.DataHora("dhEmi", d);
  if (!nfce) e.DataHora("dhSaiEnt", d);
  e.Campo("tpNF", devolucao || importacao ? "0" : "1");
  e.Campo("idDest", importacao ? "3" : interestadual ? "2" : "1");
  e.Campo("cMunFG", emit.CodigoMunicipio);
  e.Campo("tpImp", nfce ? "4" : "1");
  e.Campo("tpEmis", "1");
  e.Numero("cDV", static_cast<std::uint64_t>(dv));
  e.Campo("tpAmb", "1");
  e.Campo("finNFe", devolucao ? "4" : "1");
  e.Campo("indFinal", nfce || consumidor ? "1" : "0");
  e.Campo("indPres", nfce ? "1" : "9");
  if (!nfce) e.Campo("indIntermed", "0");
  e.Campo("procEmi", "0");
  e.Campo("verProc", nfce ? "PDV 3.2.14" : "ERP Gestão 5.7.2");
  if (devolucao) {
    e.Abrir("NFref");
    e.Abrir("refNFe");
    s += "43";
    for (int i = 0; i < 42; ++i) s += static_cast<char>('0' + e.Entre(0, 9));
    e.Fechar("refNFe");
    e.Fechar("NFref");
  }
  e.Fechar("ide");

  // emit
  e.Abrir("emit");
  e.Campo("CNPJ", cnpj);
  e.Campo("xNome", emit.Nome);
  e.Campo("xFant", emit.Fantasia);
  e.Abrir("enderEmit");
  e.Campo("xLgr", emit.Logradouro);
  e.Campo("nro", emit.Numero);
  e.Campo("xBairro", emit.Bairro);
  e.Campo("cMun", emit.CodigoMunicipio);
  e.Campo("xMun", emit.Municipio);
  e.Campo("UF", emit.Uf);
  e.Campo("CEP", emit.Cep);
  e.Campo("cPais", "1058");
  e.Campo("xPais", "BRASIL");
  e.Campo("fone", emit.Fone);
  e.Fechar("enderEmit");
  e.Campo("IE", emit.Ie);
  e.Numero("CRT", static_cast<std::uint64_t>(emit.Crt));
  e.Fechar("emit");

  // dest
  if (dest) {
    e.Abrir("dest");
    const bool cpf = std::char_traits<char>::length(dest->Documento) == 11;
    e.Campo(cpf ? "CPF" : "CNPJ", dest->Documento);
    e.Campo("xNome", dest->Nome);
    if (!nfce) {
      e.Abrir("enderDest");
      e.Campo("xLgr", dest->Logradouro);
      e.Campo("nro", dest->Numero);
      e.Campo("xBairro", dest->Bairro);
      e.Campo("cMun", dest->CodigoMunicipio);
      e.Campo("xMun", dest->Municipio);
      e.Campo("UF", dest->Uf);
      e.Campo("CEP", dest->Cep);
      e.Campo("cPais", "1058");
      e.Campo("xPais", "BRASIL");
      e.Fechar("enderDest");
    }
    e.Campo("indIEDest", consumidor || nfce ? "9" : "1");
    if (!consumidor && !nfce) e.Campo("IE", dest->Ie);
    e.Fechar("dest");
  }

  // Amounts of the whole note, spread over the first item.
  Totais t;
  const int itens = e.Chance(60) ? 1 : static_cast<int>(e.Entre(2, nfce ? 8 : 5));
  const std::int64_t frete = !nfce && e.Chance(35) ? e.Entre(1500, 25000) : 0;
  const std::int64_t seguro = !nfce && e.Chance(10) ? e.Entre(500, 8000) : 0;
  const std::int64_t outras = e.Chance(8) ? e.Entre(100, 3000) : 0;
  const int descontoPorMil = e.Chance(25) ? static_cast<int>(e.Entre(10, 100)) : 0;
  // Lucro real pays 1.65% / 7.60%, lucro presumido 0.65% / 3.00%.
  const bool lucroReal = emit.Industria || indiceEmitente % 2 == 0;
  const std::int64_t aliquotaInterna = std::string_view(emit.Uf) == "RS" ? 1700 : 1800;
  const std::int64_t aliquota = interestadual ? 1200 : aliquotaInterna;
  // The share of the interstate difference owed to the sender's state fell to
  // zero in 2019; in 2018 it was 20%.
  const std::int64_t partilhaDestino = d.Ano == 2018 ? 8000 : 10000;

  for (int n = 1; n <= itens; ++n) {
    const Produto& p = kProdutos[emit.Produtos[e.Entre(0, 5)]];
    const std::int64_t quantidade =
        p.Fracionado ? e.Entre(2500, 120000) : e.Entre(1, nfce ? 6 : 40) * 10000;
    const std::int64_t unitario = e.Entre(p.PrecoMinimo, p.PrecoMaximo);
    const std::int64_t vProd = (quantidade * unitario + 5000) / 10000;
    const std::int64_t vFrete = n == 1 ? frete : 0;
    const std::int64_t vSeg = n == 1 ? seguro : 0;
    const std::int64_t vOutro = n == 1 ? outras : 0;
    const std::int64_t vDesc = vProd * descontoPorMil / 1000;

    Grupo g;
    const auto r = e.Entre(0, 99);
    if (emit.Crt == 1) {
      g = r < 60 ? Grupo::SN102 : r < 80 ? Grupo::SN101 : Grupo::SN500;
    } else if (nfce) {
      g = r < 45 ? Grupo::ICMS00 : r < 55 ? Grupo::ICMS20 : r < 70 ? Grupo::ICMS40 : Grupo::ICMS60;
    } else if (p.Cest[0] != '\0') {
      g = r < 35 ? Grupo::ICMS10 : r < 65 ? Grupo::ICMS70 : Grupo::ICMS60;
    } else {
      g = r < 40   ? Grupo::ICMS00
          : r < 55 ? Grupo::ICMS20
          : r < 70 ? Grupo::ICMS40
          : r < 80 ? Grupo::ICMS60
          : r < 90 ? Grupo::ICMS70
                   : Grupo::ICMS10;
    }
    const char* cfop = devolucao    ? (interestadual ? "2202" : "1202")
                       : importacao ? "3102"
                       : (g == Grupo::ICMS60 || g == Grupo::SN500)
                           ? (interestadual ? "6405" : "5405")
                       : interestadual ? "6102"
                                       : "5102";

    s += "<det nItem=\"";
    AnexarInteiro(s, static_cast<std::uint64_t>(n));
    s += "\">";
    e.Abrir("prod");
    e.Numero("cProd", static_cast<std::uint64_t>(1000 + (&p - kProdutos) * 37));
    e.Campo("cEAN", "SEM GTIN");
    e.Campo("xProd", p.Descricao);
    e.Campo("NCM", p.Ncm);
    if (p.Cest[0] != '\0') e.Campo("CEST", p.Cest);
    e.Campo("CFOP", cfop);
    e.Campo("uCom", p.Unidade);
    e.Decimal4("qCom", quantidade / 100);
    e.Abrir("vUnCom");
    AnexarCentesimos(s, unitario);
    s += "00000000";
    e.Fechar("vUnCom");
    e.Valor("vProd", vProd);
    e.Campo("cEANTrib", "SEM GTIN");
    e.Campo("uTrib", p.Unidade);
    e.Decimal4("qTrib", quantidade / 100);
    e.Abrir("vUnTrib");
    AnexarCentesimos(s, unitario);
    s += "00000000";
    e.Fechar("vUnTrib");
    if (vFrete) e.Valor("vFrete", vFrete);
    if (vSeg) e.Valor("vSeg", vSeg);
    if (vDesc) e.Valor("vDesc", vDesc);
    if (vOutro) e.Valor("vOutro", vOutro);
    e.Campo("indTot", "1");
    if (importacao) {
      e.Abrir("DI");
      e.Abrir("nDI");
      AnexarInteiro(s, static_cast<std::uint64_t>(e.Entre(1000000000, 9999999999)));
      e.Fechar("nDI");
      e.Abrir("dDI");
      s.append(TextoDataHora(d), 0, 10);
      e.Fechar("dDI");
      e.Campo("xLocDesemb", "Porto de Santos");
      e.Campo("UFDesemb", "SP");
      e.Campo("tpViaTransp", "1");
      e.Campo("tpIntermedio", "1");
      e.Campo("cExportador", "EXP-0042");
      e.Abrir("adi");
      e.Campo("nAdicao", "1");
      e.Numero("nSeqAdic", static_cast<std::uint64_t>(n));
      e.Campo("cFabricante", "FAB-0042");
      e.Fechar("adi");
      e.Fechar("DI");
    }
    e.Fechar("prod");

    // imposto
    const std::int64_t base = vProd + vFrete + vSeg + vOutro - vDesc;
    std::int64_t vBC = 0, vICMS = 0, vICMSDeson = 0;
    e.Abrir("imposto");
    const std::int64_t vTotTrib = base * e.Entre(1500, 3500) / 10000;
    e.Valor("vTotTrib", vTotTrib);
    t.vTotTrib += vTotTrib;
    e.Abrir("ICMS");
    auto escreverST = [&](std::int64_t vICMSOperacao) {
      const std::int64_t mva = e.Entre(3000, 7000);
      const std::int64_t vBCST = base * (10000 + mva) / 10000;
      std::int64_t vST = vBCST * aliquotaInterna / 10000 - vICMSOperacao;
      if (vST < 0) vST = 0;
      e.Campo("modBCST", "4");
      e.Decimal4("pMVAST", mva);
      e.Valor("vBCST", vBCST);
      e.Decimal4("pICMSST", aliquotaInterna);
      e.Valor("vICMSST", vST);
      t.vBCST += vBCST;
      t.vST += vST;
      if (e.Chance(30)) {
        const std::int64_t vFCPST = vBCST * 200 / 10000;
        e.Valor("vBCFCPST", vBCST);
        e.Decimal4("pFCPST", 200);
        e.Valor("vFCPST", vFCPST);
        t.vFCPST += vFCPST;
      }
    };
    auto escreverDesoneracao = [&](std::int64_t baseDesonerada) {
      if (!e.Chance(30)) return;
      vICMSDeson = baseDesonerada * aliquota / 10000;
      e.Valor("vICMSDeson", vICMSDeson);
      e.Campo("motDesICMS", "9");
    };
    const char* cstPorGrupo = "";
    switch (g) {
      case Grupo::ICMS00:
        e.Abrir("ICMS00");
        e.Campo("orig", importacao ? "1" : "0");
        e.Campo("CST", cstPorGrupo = "00");
        e.Campo("modBC", "3");
        vBC = base;
        vICMS = vBC * aliquota / 10000;
        e.Valor("vBC", vBC);
        e.Decimal4("pICMS", aliquota);
        e.Valor("vICMS", vICMS);
        if (e.Chance(20)) {
          const std::int64_t vFCP = vBC * 200 / 10000;
          e.Decimal4("pFCP", 200);
          e.Valor("vFCP", vFCP);
          t.vFCP += vFCP;
        }
        e.Fechar("ICMS00");
        break;
      case Grupo::ICMS10:
        e.Abrir("ICMS10");
        e.Campo("orig", "0");
        e.Campo("CST", "10");
        e.Campo("modBC", "3");
        vBC = base;
        vICMS = vBC * aliquota / 10000;
        e.Valor("vBC", vBC);
        e.Decimal4("pICMS", aliquota);
        e.Valor("vICMS", vICMS);
        escreverST(vICMS);
        e.Fechar("ICMS10");
        break;
      case Grupo::ICMS20: {
        e.Abrir("ICMS20");
        e.Campo("orig", "0");
        e.Campo("CST", "20");
        e.Campo("modBC", "3");
        const std::int64_t reducao = e.Chance(50) ? 3333 : 6111;
        e.Decimal4("pRedBC", reducao);
        vBC = base * (10000 - reducao) / 10000;
        vICMS = vBC * aliquota / 10000;
        e.Valor("vBC", vBC);
        e.Decimal4("pICMS", aliquota);
        e.Valor("vICMS", vICMS);
        escreverDesoneracao(base - vBC);
        e.Fechar("ICMS20");
        break;
      }
      case Grupo::ICMS40: {
        const auto cst = e.Entre(0, 2);
        cstPorGrupo = cst == 0 ? "40" : cst == 1 ? "41" : "50";
        e.Abrir("ICMS40");
        e.Campo("orig", "0");
        e.Campo("CST", cstPorGrupo);
        escreverDesoneracao(base);
        e.Fechar("ICMS40");
        break;
      }
      case Grupo::ICMS60:
        e.Abrir("ICMS60");
        e.Campo("orig", "0");
        e.Campo("CST", cstPorGrupo = "60");
        if (e.Chance(50)) {
          const std::int64_t vBCSTRet = base * 14000 / 10000;
          e.Valor("vBCSTRet", vBCSTRet);
          e.Decimal4("pST", aliquotaInterna);
          e.Valor("vICMSSubstituto", base * aliquotaInterna / 10000);
          e.Valor("vICMSSTRet",
                  vBCSTRet * aliquotaInterna / 10000 - base * aliquotaInterna / 10000);
          if (e.Chance(60)) {
            const std::int64_t vFCPSTRet = vBCSTRet * 200 / 10000;
            e.Valor("vBCFCPSTRet", vBCSTRet);
            e.Decimal4("pFCPSTRet", 200);
            e.Valor("vFCPSTRet", vFCPSTRet);
            t.vFCPSTRet += vFCPSTRet;
          }
        }
        e.Fechar("ICMS60");
        break;
      case Grupo::ICMS70: {
        e.Abrir("ICMS70");
        e.Campo("orig", "0");
        e.Campo("CST", cstPorGrupo = "70");
        e.Campo("modBC", "3");
        const std::int64_t reducao = 2000;
        e.Decimal4("pRedBC", reducao);
        vBC = base * (10000 - reducao) / 10000;
        vICMS = vBC * aliquota / 10000;
        e.Valor("vBC", vBC);
        e.Decimal4("pICMS", aliquota);
        e.Valor("vICMS", vICMS);
        escreverST(vICMS);
        escreverDesoneracao(base - vBC);
        e.Fechar("ICMS70");
        break;
      }
      case Grupo::SN101:
        e.Abrir("ICMSSN101");
        e.Campo("orig", "0");
        e.Campo("CSOSN", "101");
        e.Decimal4("pCredSN", 256);
        e.Valor("vCredICMSSN", base * 256 / 10000);
        e.Fechar("ICMSSN101");
        break;
      case Grupo::SN102:
        e.Abrir("ICMSSN102");
        e.Campo("orig", "0");
        e.Campo("CSOSN", e.Chance(80) ? "102" : "400");
        e.Fechar("ICMSSN102");
        break;
      case Grupo::SN500:
        e.Abrir("ICMSSN500");
        e.Campo("orig", "0");
        e.Campo("CSOSN", "500");
        e.Fechar("ICMSSN500");
        break;
    }
    e.Fechar("ICMS");
    t.vBC += vBC;
    t.vICMS += vICMS;
    t.vICMSDeson += vICMSDeson;

    if (!nfce && emit.Industria && !devolucao) {
      e.Abrir("IPI");
      e.Campo("cEnq", "999");
      if (e.Chance(70)) {
        const std::int64_t pIPI = e.Chance(50) ? 500 : 1000;
        const std::int64_t vIPI = vProd * pIPI / 10000;
        e.Abrir("IPITrib");
        e.Campo("CST", "50");
        e.Valor("vBC", vProd);
        e.Decimal4("pIPI", pIPI);
        e.Valor("vIPI", vIPI);
        e.Fechar("IPITrib");
        t.vIPI += vIPI;
      } else {
        e.Abrir("IPINT");
        e.Campo("CST", "53");
        e.Fechar("IPINT");
      }
      e.Fechar("IPI");
    }
    if (importacao) {
      const std::int64_t vII = vProd * 1400 / 10000;
      e.Abrir("II");
      e.Valor("vBC", vProd);
      e.Valor("vDespAdu", 0);
      e.Valor("vII", vII);
      e.Valor("vIOF", 0);
      e.Fechar("II");
      t.vII += vII;
    }

    // PIS and COFINS: an aliquot group for regime normal sales most of the
    // time, otherwise the "other operations" group.
    const bool pisOutr = emit.Crt == 1 ? true : e.Chance(25);
    const char* cstPis = "01";
    const std::int64_t pPis = emit.Crt == 1 ? 0 : lucroReal ? 165 : 65;
    const std::int64_t pCofins = emit.Crt == 1 ? 0 : lucroReal ? 760 : 300;
    const std::int64_t vPIS = base * pPis / 10000, vCOFINS = base * pCofins / 10000;
    if (pisOutr) cstPis = emit.Crt == 1 ? (e.Chance(70) ? "99" : "49") : "49";
    e.Abrir("PIS");
    e.Abrir(pisOutr ? "PISOutr" : "PISAliq");
    e.Campo("CST", cstPis);
    e.Valor("vBC", pPis ? base : 0);
    e.Decimal4("pPIS", pPis);
    e.Valor("vPIS", vPIS);
    e.Fechar(pisOutr ? "PISOutr" : "PISAliq");
    e.Fechar("PIS");
    e.Abrir("COFINS");
    e.Abrir(pisOutr ? "COFINSOutr" : "COFINSAliq");
    e.Campo("CST", cstPis);
    e.Valor("vBC", pCofins ? base : 0);
    e.Decimal4("pCOFINS", pCofins);
    e.Valor("vCOFINS", vCOFINS);
    e.Fechar(pisOutr ? "COFINSOutr" : "COFINSAliq");
    e.Fechar("COFINS");
    t.vPIS += vPIS;
    t.vCOFINS += vCOFINS;

    if (consumidor && interestadual && vBC > 0) {
      const std::int64_t pFcpDestino = e.Chance(50) ? 200 : 0;
      const std::int64_t difal = vBC * (1800 - aliquota) / 10000;
      const std::int64_t vICMSUFDest = difal * partilhaDestino / 10000;
      const std::int64_t vFCPUFDest = vBC * pFcpDestino / 10000;
      e.Abrir("ICMSUFDest");
      e.Valor("vBCUFDest", vBC);
      e.Valor("vBCFCPUFDest", vBC);
      e.Decimal4("pFCPUFDest", pFcpDestino);
      e.Decimal4("pICMSUFDest", 1800);
      e.Valor("pICMSInter", aliquota);
      e.Decimal4("pICMSInterPart", partilhaDestino);
      e.Valor("vFCPUFDest", vFCPUFDest);
      e.Valor("vICMSUFDest", vICMSUFDest);
      e.Valor("vICMSUFRemet", difal - vICMSUFDest);
      e.Fechar("ICMSUFDest");
      t.vICMSUFDest += vICMSUFDest;
      t.vICMSUFRemet += difal - vICMSUFDest;
      t.vFCPUFDest += vFCPUFDest;
    }
    e.Fechar("imposto");

    if (devolucao) {
      const std::int64_t vIPIDevol = vProd * 1000 / 10000;
      e.Abrir("impostoDevol");
      e.Valor("pDevol", 10000);
      e.Abrir("IPI");
      e.Valor("vIPIDevol", vIPIDevol);
      e.Fechar("IPI");
      e.Fechar("impostoDevol");
      t.vIPIDevol += vIPIDevol;
    }
    if (n == 1) {
      // The reader's CST: the first of ICMS70, ICMS00, ICMS40, ICMS41, ICMS60
      // present in the first item, else its PISOutr CST, else nothing.
      nota.Campos[6] = cstPorGrupo[0] != '\0' ? cstPorGrupo : pisOutr ? cstPis : "";
    }
    e.Fechar("det");

    t.vProd += vProd;
    t.vFrete += vFrete;
    t.vSeg += vSeg;
    t.vOutro += vOutro;
    t.vDesc += vDesc;
  }

  const std::int64_t vNF = t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg +
                           t.vOutro + t.vII + t.vIPI + t.vIPIDevol;
  const std::int64_t totais[21] = {
      t.vBC, t.vICMS,  t.vICMSDeson, t.vICMSUFDest, t.vICMSUFRemet, t.vFCP,   t.vBCST,
      t.vST, t.vFCPST, t.vFCPSTRet,  t.vProd,       t.vFrete,       t.vSeg,   t.vDesc,
      t.vII, t.vIPI,   t.vIPIDevol,  t.vPIS,        t.vCOFINS,      t.vOutro, vNF};
  e.Abrir("total");
  e.Abrir("ICMSTot");
  e.Valor("vBC", t.vBC);
  e.Valor("vICMS", t.vICMS);
  e.Valor("vICMSDeson", t.vICMSDeson);
  e.Valor("vFCPUFDest", t.vFCPUFDest);
  e.Valor("vICMSUFDest", t.vICMSUFDest);
  e.Valor("vICMSUFRemet", t.vICMSUFRemet);
  e.Valor("vFCP", t.vFCP);
  e.Valor("vBCST", t.vBCST);
  e.Valor("vST", t.vST);
  e.Valor("vFCPST", t.vFCPST);
  e.Valor("vFCPSTRet", t.vFCPSTRet);
  e.Valor("vProd", t.vProd);
  e.Valor("vFrete", t.vFrete);
  e.Valor("vSeg", t.vSeg);
  e.Valor("vDesc", t.vDesc);
  e.Valor("vII", t.vII);
  e.Valor("vIPI", t.vIPI);
  e.Valor("vIPIDevol", t.vIPIDevol);
  e.Valor("vPIS", t.vPIS);
  e.Valor("vCOFINS", t.vCOFINS);
  e.Valor("vOutro", t.vOutro);
  e.Valor("vNF", vNF);
  e.Valor("vTotTrib", t.vTotTrib);
  e.Fechar("ICMSTot");
  e.Fechar("total");

  e.Abrir("transp");
  if (nfce) {
    e.Campo("modFrete", "9");
  } else if (frete > 0) {
    e.Campo("modFrete", "0");
    e.Abrir("transporta");
    e.Campo("CNPJ", "12003569000120");
    e.Campo("xNome", "Transportes Rápidos Beira-Mar Ltda");
    e.Campo("IE", "110987654113");
    e.Campo("xEnder", "Rodovia Anhanguera, Km 17");
    e.Campo("xMun", "Osasco");
    e.Campo("UF", "SP");
    e.Fechar("transporta");
    e.Abrir("vol");
    e.Numero("qVol", static_cast<std::uint64_t>(e.Entre(1, 30)));
    e.Campo("esp", "CAIXA");
    const auto peso = static_cast<std::uint64_t>(e.Entre(1000, 900000));
    e.Abrir("pesoL");
    AnexarInteiro(s, peso / 1000);
    s += '.';
    AnexarInteiro(s, peso % 1000, 3);
    e.Fechar("pesoL");
    e.Abrir("pesoB");
    AnexarInteiro(s, (peso + 500) / 1000);
    s += '.';
    AnexarInteiro(s, (peso + 500) % 1000, 3);
    e.Fechar("pesoB");
    e.Fechar("vol");
  } else {
    e.Campo("modFrete", e.Chance(50) ? "1" : "9");
  }
  e.Fechar("transp");

  if (!nfce && !devolucao && vNF > 0 && e.Chance(60)) {
    // Boleto in one to three instalments that add up to the note's value.
    const int parcelas = static_cast<int>(e.Entre(1, 3));
    e.Abrir("cobr");
    e.Abrir("fat");
    e.Numero("nFat", numero);
    e.Valor("vOrig", vNF);
    e.Valor("vDesc", 0);
    e.Valor("vLiq", vNF);
    e.Fechar("fat");
    std::int64_t restante = vNF;
    for (int i = 1; i <= parcelas; ++i) {
      const std::int64_t parcela = i == parcelas ? restante : vNF / parcelas;
      restante -= parcela;
      int mes = d.Mes + i, ano = d.Ano;
      if (mes > 12) mes -= 12, ++ano;
      e.Abrir("dup");
      e.Numero("nDup", static_cast<std::uint64_t>(i), 3);
      e.Abrir("dVenc");
      AnexarInteiro(s, static_cast<std::uint64_t>(ano), 4);
      s += '-';
      AnexarInteiro(s, static_cast<std::uint64_t>(mes), 2);
      s += '-';
      AnexarInteiro(s, static_cast<std::uint64_t>(d.Dia), 2);
      e.Fechar("dVenc");
      e.Valor("vDup", parcela);
      e.Fechar("dup");
    }
    e.Fechar("cobr");
    e.Abrir("pag");
    e.Abrir("detPag");
    e.Campo("indPag", "1");
    e.Campo("tPag", "15");
    e.Valor("vPag", vNF);
    e.Fechar("detPag");
    e.Fechar("pag");
  } else {
    e.Abrir("pag");
    e.Abrir("detPag");
    const auto forma = e.Entre(0, 3);
    std::int64_t troco = -1;
    if (devolucao) {
      e.Campo("tPag", "90");
      e.Valor("vPag", 0);
    } else if (forma == 0) {
      // Cash rounded up to the next ten reais gives change.
      const std::int64_t pago = (vNF / 1000 + 1) * 1000;
      troco = pago - vNF;
      e.Campo("indPag", "0");
      e.Campo("tPag", "01");
      e.Valor("vPag", pago);
    } else {
      e.Campo("indPag", "0");
      e.Campo("tPag", forma == 1 ? "03" : forma == 2 ? "04" : "17");
      e.Valor("vPag", vNF);
      if (forma != 3) {
        e.Abrir("card");
        e.Campo("tpIntegra", "2");
        e.Fechar("card");
      }
    }
    e.Fechar("detPag");
    if (troco >= 0) e.Valor("vTroco", troco);
    e.Fechar("pag");
  }

  e.Abrir("infAdic");
  e.Abrir("infCpl");
  if (emit.Crt == 1) {
    s += "Documento emitido por ME ou EPP optante pelo Simples Nacional. Não gera direito a "
         "crédito fiscal de IPI. ";
  }
  s += "Tributos aproximados: R$ ";
  AnexarCentesimos(s, t.vTotTrib);
  s += " (Fonte: IBPT). Pedido nº ";
  AnexarInteiro(s, static_cast<std::uint64_t>(e.Entre(10000, 99999)));
  s += '.';
  e.Fechar("infCpl");
  e.Fechar("infAdic");
  e.Abrir("infRespTec");
  e.Campo("CNPJ", "07504505000132");
  e.Campo("xContato", "Suporte Técnico Automação Comercial");
  e.Campo("email", "suporte@automacaocomercial.com.br");
  e.Campo("fone", "1140028922");
  e.Fechar("infRespTec");
  s += "</infNFe>";

  if (nfce) {
    s += "<infNFeSupl><qrCode><![CDATA[https://www.sefaz.";
    s += static_cast<char>(emit.Uf[0] - 'A' + 'a');
    s += static_cast<char>(emit.Uf[1] - 'A' + 'a');
    s += ".gov.br/nfce/qrcode?p=";
    s += chave;
    s += "|2|1|1|";
    e.Hex(40);
    s += "]]></qrCode><urlChave>https://www.sefaz.";
    s += static_cast<char>(emit.Uf[0] - 'A' + 'a');
    s += static_cast<char>(emit.Uf[1] - 'A' + 'a');
    s += ".gov.br/nfce/consulta</urlChave></infNFeSupl>";
  }
  if (tipo != TipoDocumento::NFeNaoAssinada) e.Assinatura("NFe" + chave);
  s += "</NFe>";

  if (comProtocolo) {
    const bool denegada = tipo == TipoDocumento::Denegada;
    std::string protocolo;
    protocolo += '1';
    protocolo += emit.CodigoUf;
    AnexarInteiro(protocolo, static_cast<std::uint64_t>(d.Ano % 100), 2);
    AnexarInteiro(protocolo, static_cast<std::uint64_t>(e.Entre(0, 9999999999)), 10);
    s += "<protNFe versao=\"4.00\"><infProt Id=\"ID";
    s += protocolo;
    s += "\">";
    e.Campo("tpAmb", "1");
    e.Campo("verAplic", nfce ? "NFCe_PL009_V4" : "SVRS202401251654");
    e.Campo("chNFe", chave);
    const int minutos = d.Minuto + static_cast<int>(e.Entre(0, 9));
    e.DataHora("dhRecbto", Data{d.Ano, d.Mes, d.Dia, d.Hora + minutos / 60, minutos % 60,
                                static_cast<int>(e.Entre(0, 59))});
    e.Campo("nProt", protocolo);
    e.Abrir("digVal");
    e.Base64(20);
    e.Fechar("digVal");
    e.Campo("cStat", denegada ? "302" : "100");
    e.Campo("xMotivo", denegada ? "Uso Denegado : Irregularidade fiscal do destinatario"
                                : "Autorizado o uso da NF-e");
    s += "</infProt></protNFe></nfeProc>";
  }

  nota.Chave = chave;
  nota.Campos[0] = std::to_string(numero);
  nota.Campos[1] = emit.Nome;
  nota.Campos[2] = std::to_string(modelo);
  nota.Campos[3] = std::to_string(serie);
  nota.Campos[4] = TextoDataHora(d);
  nota.Campos[5] = emit.Uf;
  nota.Campos[7] = chave;
  for (int i = 0; i < 21; ++i) nota.Campos[8 + i] = Centesimos(totais[i]);
}

// Writes a procEventoNFe (the event, its signature and the authority's
// answer) for `chave`.
void EscreverEvento(Escrita& e, const std::string& chave, bool cancelamento) {
  std::string& s = e.Saida();
  auto digitos = [&](std::size_t inicio, std::size_t n) {
    if (chave.size() < inicio + n) return false;
    for (std::size_t i = inicio; i < inicio + n; ++i) {
      if (chave[i] < '0' || chave[i] > '9') return false;
    }
    return true;
  };
  // The issuer's state, CNPJ and month come from the key when it has them.
  const std::string uf = digitos(0, 2) ? chave.substr(0, 2) : "35";
  const std::string cnpj = digitos(6, 14) ? chave.substr(6, 14) : "00000000000000";
  Data d{2024, 1, 0, 0, 0, 0};
  if (digitos(2, 4)) {
    d.Ano = 2000 + std::stoi(chave.substr(2, 2));
    d.Mes = std::stoi(chave.substr(4, 2));
    if (d.Mes < 1 || d.Mes > 12) d.Mes = 1;
  }
  d.Dia = static_cast<int>(e.Entre(1, 28));
  d.Hora = static_cast<int>(e.Entre(8, 21));
  d.Minuto = static_cast<int>(e.Entre(0, 59));
  d.Segundo = static_cast<int>(e.Entre(0, 59));
  const char* tipoEvento = cancelamento ? "110111" : "110110";

  std::string id = "ID";
  id += tipoEvento;
  AnexarTexto(id, chave);
  id += "01";
  std::string protocolo = "1";
  protocolo += uf;
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(d.Ano % 100), 2);
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(e.Entre(0, 9999999999)), 10);

  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"";
  s += kNamespaceNFe;
  s += "\" versao=\"1.00\"><evento xmlns=\"";
  s += kNamespaceNFe;
  s += "\" versao=\"1.00\"><infEvento Id=\"";
  s += id;
  s += "\">";
  e.Campo("cOrgao", uf);
  e.Campo("tpAmb", "1");
  e.Campo("CNPJ", cnpj);
  e.Campo("chNFe", chave);
  e.DataHora("dhEvento", d);
  e.Campo("tpEvento", tipoEvento);
  e.Campo("nSeqEvento", "1");
  e.Campo("verEvento", "1.00");
  s += "<detEvento versao=\"1.00\">";
  if (cancelamento) {
    e.Campo("descEvento", "Cancelamento");
    e.Campo("nProt", protocolo);
    e.Campo("xJust", "Cancelamento por erro na digitação das quantidades do pedido");
  } else {
    e.Campo("descEvento", "Carta de Correcao");
    e.Campo("xCorrecao",
            "Correção do endereço de entrega: onde se lê Rua Sete de Setembro, leia-se "
            "Avenida Sete de Setembro.");
    e.Campo("xCondUso",
            "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio "
            "S/N, de 15 de dezembro de 1970 e pode ser utilizada para regularizacao de erro "
            "ocorrido na emissao de documento fiscal, desde que o erro nao esteja relacionado "
            "com: I - as variaveis que determinam o valor do imposto tais como: base de "
            "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da "
            "prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente "
            "ou do destinatario; III - a data de emissao ou de saida.");
  }
  s += "</detEvento></infEvento>";
  e.Assinatura(id);
  s += "</evento><retEvento versao=\"1.00\"><infEvento Id=\"ID";
  s += protocolo;
  s += "\">";
  e.Campo("tpAmb", "1");
  e.Campo("verAplic", "SVRS202401251654");
  e.Campo("cOrgao", uf);
  e.Campo("cStat", "135");
  e.Campo("xMotivo", "Evento registrado e vinculado a NF-e");
  e.Campo("chNFe", chave);
  e.Campo("tpEvento", tipoEvento);
  e.Campo("xEvento", cancelamento ? "Cancelamento registrado" : "Carta de Correção registrada");
  e.Campo("nSeqEvento", "1");
  d.Segundo = (d.Segundo + 1) % 60;
  e.DataHora("dhRegEvento", d);
  e.Campo("nProt", protocolo);
  s += "</infEvento></retEvento></procEventoNFe>";
}

}  // namespace

int DigitoVerificador(const std::string& chave43) {
  int soma = 0, peso = 2;
  for (auto i = chave43.size(); i-- > 0;) {
    soma += (chave43[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

GeradorNFe::GeradorNFe(std::uint64_t semente) : estado_(semente) {
  Escrita e(estado_, texto_);
  numero_ = static_cast<std::uint32_t>(e.Entre(1000, 90000));
  texto_.reserve(32 * 1024);
}

std::string GeradorNFe::GerarNota(TipoDocumento tipo, NotaGerada* nota) {
  texto_.clear();
  Escrita e(estado_, texto_);
  numero_ += static_cast<std::uint32_t>(e.Entre(1, 3));
  if (numero_ > 999999999) numero_ = 1;
  NotaGerada local;
  EscreverNota(e, tipo, numero_, nota ? *nota : local);
  return texto_;
}

std::string GeradorNFe::GerarCancelamento(const std::string& chave) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverEvento(e, chave, true);
  return texto_;
}

std::string GeradorNFe::GerarOutroEvento(const std::string& chave) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverEvento(e, chave, false);
  return texto_;
}

namespace {

void GravarArquivo(const std::filesystem::path& caminho, const std::string& conteudo) {
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (!f) throw std::runtime_error("Não foi possível criar o arquivo " + caminho.string());
  const bool escrito = std::fwrite(conteudo.data(), 1, conteudo.size(), f) == conteudo.size();
  if (std::fclose(f) != 0 || !escrito) {
    throw std::runtime_error("Não foi possível gravar o arquivo " + caminho.string());
  }
}

}  // namespace

ResumoPasta GerarPasta(const std::string& pasta, int quantidade, std::uint64_t semente,
                       bool mistura) {
  ResumoPasta resumo;
  const std::filesystem::path raiz(pasta);
  std::error_code erro;
  std::filesystem::create_directories(raiz, erro);
  if (erro) {
    throw std::runtime_error("Não foi possível criar a pasta " + pasta + ": " + erro.message());
  }
  if (quantidade <= 0) return resumo;

  GeradorNFe gerador(semente);
  // The plan is drawn from its own sequence so the documents do not depend on
  // how the plan was made.
  std::uint64_t estadoPlano = semente ^ 0x5DEECE66DULL;
  std::string nada;
  Escrita plano(estadoPlano, nada);

  // How many of each kind: without the mix every file is an authorised note;
  // with it every special kind appears at least once when there is room.
  int canceladasAntes = 0, canceladasDepois = 0, cartas = 0, denegadas = 0, semProtocolo = 0,
      lixo = 0;
  if (mistura) {
    int resta = quantidade - 2;  // room kept for one NF-e and one NFC-e
    auto reservar = [&](int& tipo, int desejado) {
      tipo = std::max(0, std::min(desejado, resta));
      resta -= tipo;
    };
    reservar(canceladasAntes, std::max(1, quantidade * 4 / 100));
    reservar(denegadas, std::max(1, quantidade * 3 / 100));
    reservar(semProtocolo, std::max(1, quantidade * 5 / 100));
    reservar(canceladasDepois, std::max(1, quantidade * 4 / 100));
    reservar(lixo, 1);
    reservar(cartas, std::max(1, quantidade / 100));
  }
  int autorizadas =
      quantidade - canceladasAntes - canceladasDepois - cartas - denegadas - semProtocolo - lixo;
  // Every event needs a note of its own: in a small folder some events give
  // way to notes.
  for (int* tipo : {&cartas, &canceladasDepois, &canceladasAntes}) {
    while (*tipo > 0 && canceladasAntes + canceladasDepois + cartas > autorizadas) {
      --*tipo;
      ++autorizadas;
    }
  }

  // Authorised notes first, keeping their keys for the events; a third of
  // them are NFC-e.
  std::vector<std::string> chaves;
  NotaGerada nota;
  auto gravar = [&](const std::string& arquivo, const std::string& conteudo) {
    GravarArquivo(raiz / arquivo, conteudo);
    resumo.Arquivos.push_back(arquivo);
  };
  for (int i = 0; i < autorizadas; ++i) {
    const bool nfce = i % 3 == 1;
    const std::string xml = gerador.GerarNota(
        nfce ? TipoDocumento::NFCeAutorizada : TipoDocumento::NFeAutorizada, &nota);
    gravar(nota.Chave + "-nfe.xml", xml);
    chaves.push_back(nota.Chave);
    ++resumo.Notas;
  }
  for (int i = 0; i < denegadas; ++i) {
    const std::string xml = gerador.GerarNota(TipoDocumento::Denegada, &nota);
    gravar(nota.Chave + "-nfe.xml", xml);
    ++resumo.Notas;
    ++resumo.Denegadas;
  }
  for (int i = 0; i < semProtocolo; ++i) {
    const std::string xml = gerador.GerarNota(TipoDocumento::NFeSemProtocolo, &nota);
    gravar(nota.Chave + "-nfe.xml", xml);
    ++resumo.Notas;
  }

  // Each event names a different authorised note. Named as most emitters
  // save them, "110111<key>01-procEventoNFe.xml" lists before every note;
  // "<key>-procEventoNFe.xml" lists right after its own note.
  std::size_t livres = chaves.size();
  auto sortearChave = [&]() {
    const auto j = static_cast<std::size_t>(plano.Entre(0, static_cast<std::int64_t>(livres) - 1));
    std::swap(chaves[j], chaves[--livres]);
    return chaves[livres];
  };
  for (int i = 0; i < canceladasAntes + canceladasDepois; ++i) {
    const std::string chave = sortearChave();
    const bool antes = i < canceladasAntes;
    gravar(antes ? "110111" + chave + "01-procEventoNFe.xml" : chave + "-procEventoNFe.xml",
           gerador.GerarCancelamento(chave));
    ++resumo.Canceladas;
    if (antes) ++resumo.CanceladasAntes;
  }
  for (int i = 0; i < cartas; ++i) {
    const std::string chave = sortearChave();
    gravar(chave + "-procEventoNFe.xml", gerador.GerarOutroEvento(chave));
    ++resumo.Eventos;
  }
  for (int i = 0; i < lixo; ++i) {
    gravar("relatorio-de-vendas.xml",
           "Relatório de vendas do mês\r\nArquivo exportado pelo caixa; não é um documento "
           "fiscal.\r\n");
    ++resumo.Lixo;
  }
  return resumo;
}

}  // namespace gerador
