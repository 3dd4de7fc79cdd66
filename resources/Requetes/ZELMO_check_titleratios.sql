<?xml version="1.0" encoding="utf-8" ?>
<queries version="1">
	<query name="Contrôle des ratios des titres"
		desc="Titres dont les ratios des contrats ne totalisent pas 100"
		category="Contrôles"
	>
<![CDATA[
-- A ratio left empty or 0 pays the title in full: the shares are read as
-- the castings and the royalty calculation read them.
SELECT t.idtitre, t.nom, t.interprete, count(tc.idtitrecontrat)::integer AS nbcontrats,
       sum(coalesce(nullif(tc.ratio, 0), 100)) AS totalratio
  FROM titres t
  JOIN titrecontrat tc ON tc.idtitre = t.idtitre
 GROUP BY t.idtitre, t.nom, t.interprete
HAVING abs(sum(coalesce(nullif(tc.ratio, 0), 100)) - 100) > 0.0001
 ORDER BY t.nom
]]>
	</query>
	<field name="idtitre" type="int" label="Id titre" />
	<field name="nom" type="str" label="Titre" count="1" />
	<field name="interprete" type="str" label="Interprète" />
	<field name="nbcontrats" type="int" label="Contrats" />
	<field name="totalratio" type="dbl" format="0.00" label="Total des ratios" />
</queries>
