/*
 * What a save would brand that the user did not put there: values that the edit table took
 * from a configuration file, the user log, the variable or an argument and still holds
 * unchanged. Branded, they would reach every later user of the program, so the edit window
 * asks first.
 */

#define ST_VALUE    1
#define ST_KEYWORD  2

/* {keyword, value, where} for each entry of aNow that a save sends, holds what the table was
   built with (aBuilt), and was set at start by a source other than the executable's own
   block, in the table's order. */
FUNCTION DV_UNTYPED( aNow, aBuilt )
   LOCAL aOut := {}, aFields := DV_FIELDS(), i, cKeyword, cValue, cFrom

   FOR i := 1 TO Len( aNow )
      cKeyword := RTrim( aNow[ i ][ ST_KEYWORD ] )
      cValue := RTrim( aNow[ i ][ ST_VALUE ] )
      IF Empty( cKeyword ) .OR. Empty( cValue ) .OR. ;
         ! cKeyword == RTrim( aBuilt[ i ][ ST_KEYWORD ] ) .OR. ;
         ! cValue == RTrim( aBuilt[ i ][ ST_VALUE ] )
         LOOP
      ENDIF
      cFrom := From( KM5SOURCE( SlotNumber( aFields[ i ][ 1 ] ) ) )
      IF cFrom != NIL
         AAdd( aOut, { cKeyword, cValue, cFrom } )
      ENDIF
   NEXT
   RETURN aOut

/* The list in lines of at most nWidth characters, grouped by source ("file DEFAULT.CFG:
   NOALERT=ON E=0"), at most nRows of them: the last says how many more values there are when
   they do not all fit. */
FUNCTION DV_UNTLINES( aList, nWidth, nRows )
   LOCAL aGroups := {}, aLines := {}, aShown := {}, nCount := 0
   LOCAL aItem, aGroup, nAt, cLine, cPair, i

   /* One group a source, in the order its first value comes. */
   FOR EACH aItem IN aList
      nAt := AScan( aGroups, {| g | g[ 1 ] == aItem[ 3 ] } )
      IF nAt == 0
         AAdd( aGroups, { aItem[ 3 ], {} } )
         nAt := Len( aGroups )
      ENDIF
      AAdd( aGroups[ nAt ][ 2 ], aItem[ 1 ] + "=" + aItem[ 2 ] )
   NEXT
   FOR EACH aGroup IN aGroups
      cLine := aGroup[ 1 ] + ":"
      FOR EACH cPair IN aGroup[ 2 ]
         IF Len( cLine ) + 1 + Len( cPair ) > nWidth .AND. "=" $ cLine
            AAdd( aLines, cLine )
            AAdd( aShown, nCount )
            cLine := "  "
         ENDIF
         cLine += " " + cPair
         nCount++
      NEXT
      AAdd( aLines, cLine )
      AAdd( aShown, nCount )
   NEXT
   FOR i := 1 TO Len( aLines )
      aLines[ i ] := Left( aLines[ i ], nWidth )
   NEXT
   IF Len( aLines ) > nRows .AND. nRows > 0
      ASize( aLines, nRows - 1 )
      AAdd( aLines, "... and " + hb_ntos( Len( aList ) - ;
                    iif( nRows > 1, aShown[ nRows - 1 ], 0 ) ) + " more" )
   ENDIF
   RETURN aLines

/* The slot number of a field: its own for a user keyword, else the slot of that name. */
STATIC FUNCTION SlotNumber( xSlot )
   LOCAL n

   IF ValType( xSlot ) == "N"
      RETURN xSlot
   ENDIF
   FOR n := 1 TO 28
      IF KM5NAME( n ) == xSlot
         RETURN n
      ENDIF
   NEXT
   RETURN 0

/* Where a value came from, as the question words it; NIL for the executable's own block. */
STATIC FUNCTION From( cSource )
   LOCAL nColon := At( ":", cSource )
   LOCAL cKind := iif( nColon == 0, cSource, Left( cSource, nColon - 1 ) )
   LOCAL cName := SubStr( cSource, nColon + 1 )

   SWITCH cKind
   CASE "branded"
      RETURN NIL
   CASE "cfg"
      RETURN "file " + cName
   CASE "log"
      RETURN "user log " + cName
   CASE "env"
      RETURN "variable " + cName
   CASE "arg"
      RETURN "argument " + cName
   ENDSWITCH
   RETURN "unknown source"
