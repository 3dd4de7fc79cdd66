<?xml version="1.0" encoding="utf-8" ?>
<queries version="1">
	<query name="Total des ventes par distributeur"
		desc="Quantités et montants vendus par distributeur et par année"
		category="Contrôles"
	>
<![CDATA[
SELECT d.nom AS distributeur, extract(year FROM v.datevente)::integer AS annee,
       sum(v.qte) AS quantite, sum(v.montant) AS montant
  FROM ventes v
  LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
 GROUP BY d.nom, extract(year FROM v.datevente)
 ORDER BY d.nom, annee
]]>
	</query>
	<field name="distributeur" type="str" label="Distributeur" groupe="1" />
	<field name="annee" type="int" label="Année" />
	<field name="quantite" type="int" format="#,##0" label="Quantité" total="1" />
	<field name="montant" type="dbl" format="#,##0.00" label="Montant" total="1" />
</queries>
