// Writes a whole note document: its groups in document order, the
// signature, the protocol, and what a reader must take from it.
#include "gerador/Nota.h"

#include <string>

namespace tavolux::gerador {

void EscreverNota(Escrita& e, TipoDocumento tipo, std::uint32_t numero, const OpcoesGerador& opcoes,
                  NotaGerada* gerada) {
  // Drawn only when asked, so the notes without the option keep their bytes.
  const bool reforma =
      opcoes.Reforma > 0 && static_cast<double>(e.Entre(0, 999999)) < opcoes.Reforma * 1e6;
  const Nota nota = SortearNota(e, tipo, numero, opcoes.NotasAmpliadas(), reforma);
  AbrirNota(e, nota);
  EscreverIde(e, nota);
  EscreverEmit(e, nota);
  EscreverDest(e, nota);
  const Condicoes c =
      nota.Ampliada ? SortearCondicoesVariadas(e, nota, opcoes.ItensMinimo, opcoes.ItensMaximo)
                    : SortearCondicoes(e, nota);
  std::string cst_da_leitura;
  Totais t = EscreverItens(e, nota, c, cst_da_leitura, gerada ? &gerada->Itens : nullptr);
  t.vNF = ValorDaNota(t);
  EscreverTotal(e, nota, t);
  EscreverTransp(e, nota, t.vFrete);
  EscreverPagamento(e, nota, t.vNF);
  EscreverInformacoes(e, nota, t);
  e.Saida() += "</infNFe>";
  if (nota.NFCe) EscreverSupl(e, nota);
  if (tipo != TipoDocumento::NFeNaoAssinada) e.Assinatura("NFe" + nota.Chave);
  e.Saida() += "</NFe>";
  if (tipo != TipoDocumento::NFeSemProtocolo) EscreverProtNFe(e, nota);

  // What a reader must take from it, when the caller asks.
  if (!gerada) return;
  gerada->Chave = nota.Chave;
  gerada->Campos[6] = cst_da_leitura;
  gerada->Campos[0] = std::to_string(numero);
  gerada->Campos[1] = nota.Emit->Nome;
  gerada->Campos[2] = std::to_string(nota.Modelo);
  gerada->Campos[3] = std::to_string(nota.Serie);
  gerada->Campos[4] = TextoDataHora(nota.Emissao);
  gerada->Campos[5] = nota.Emit->Uf;
  gerada->Campos[7] = nota.Chave;
  PreencherTotais(*gerada, t);
  PreencherReforma(*gerada, nota, t);
  gerada->SituacaoFinal =
      tipo == TipoDocumento::Denegada ? Situacao::Denegada : Situacao::Autorizada;
  gerada->CnpjEmitente = *nota.Cnpj;
  gerada->DocumentoDestinatario = nota.Dest ? nota.Dest->Documento : "";
  gerada->Destinatario = nota.Dest ? nota.Dest->Nome : "";
  gerada->UfDestinatario = nota.Dest && !nota.NFCe ? nota.Dest->Uf : "";
}

}  // namespace tavolux::gerador
