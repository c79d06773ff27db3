/*
 * The settings panel: its label template, the edit window's narrower one, and the values of
 * the 28 slots written over the template's gaps. The table of fields is the one place that says
 * where each slot stands, what its edit field admits and how wide its edit entry is.
 */

/* The fields in the order of the panel and the form: keyword (or the slot number of a user
   keyword), row, column of the value, picture, width of the edit entry (0 keeps the value
   whole), and how the form treats it ("S" switch, "T" typed, "N" shown only). A user keyword's
   name stands 10 columns left of its value. */
FUNCTION DV_FIELDS()
   STATIC s_aFields := { ;
      { "U",         4, 11, "",         3, "S" }, ;
      { "INFO",      5, 11, "",         3, "S" }, ;
      { "XSAFE",     6, 11, "",         3, "S" }, ;
      { "NOIDLE",    7, 11, "",         3, "S" }, ;
      { "SWAPPATH",  8, 13, "@K!",     32, "T" }, ;
      { "TEMPPATH",  9, 13, "@K!",     32, "T" }, ;
      { "SERIAL",   10, 13, "@K!",     32, "T" }, ;
      { "LOGFILE",  11, 13, "@K!",     32, "T" }, ;
      { "CFGFILE",  12, 13, "@K!",     32, "T" }, ;
      { "SQUAWK",    4, 26, "",         3, "S" }, ;
      { "CGACURS",   5, 26, "",         3, "S" }, ;
      { "NOALERT",   6, 26, "",         3, "S" }, ;
      { "BADCACHE",  7, 26, "",         3, "S" }, ;
      { "SWAPTRACE", 4, 42, "",         3, "S" }, ;
      { "STDERR",    5, 39, "@K 9999",  0, "T" }, ;
      { "SWAPK",     6, 39, "@K 99999", 0, "T" }, ;
      { "XSEG",      7, 39, "@K 9999",  0, "T" }, ;
      { "E",         4, 52, "@K 9999",  0, "T" }, ;
      { "F",         5, 52, "@K 9999",  0, "T" }, ;
      { "X",         6, 52, "@K 9999",  0, "T" }, ;
      { "DYNF",      7, 52, "@K 9999",  0, "T" }, ;
      { "EVAR",      4, 67, "@K!",     10, "T" }, ;
      { "USERID",    5, 67, "@K!",     10, "T" }, ;
      { 24,          8, 68, "@S8!",    10, "N" }, ;
      { 25,          9, 68, "@KS8!",   10, "T" }, ;
      { 26,         10, 68, "@KS8!",   10, "T" }, ;
      { 27,         11, 68, "@KS8!",   10, "T" }, ;
      { 28,         12, 68, "@KS8!",   10, "T" } }
   RETURN s_aFields

FUNCTION DV_LABELS()
   DrawRows( { ;
      "      U:        SQUAWK:      SWAPTRACE:        E:          EVAR:            ", ;
      "   INFO:       CGACURS:      STDERR:           F:        USERID:            ", ;
      "  XSAFE:       NOALERT:       SWAPK:           X:                           ", ;
      " NOIDLE:      BADCACHE:        XSEG:        DYNF:       NAMES     VALUES    ", ;
      " SWAPPATH:                                         UDK1:                    ", ;
      " TEMPPATH:                                         UDK2:                    ", ;
      "   SERIAL:                                         UDK3:                    ", ;
      "  LOGFILE:                                         UDK4:                    ", ;
      "  CFGFILE:                                         UDK5:                    " } )
   RETURN NIL

FUNCTION DV_EDLABEL()
   DrawRows( { ;
      "      U:        SQUAWK:      SWAPTRACE:        E:          EVAR:          ", ;
      "   INFO:       CGACURS:      STDERR:           F:        USERID:          ", ;
      "  XSAFE:       NOALERT:       SWAPK:           X:                         ", ;
      " NOIDLE:      BADCACHE:        XSEG:        DYNF:       NAMES     VALUES  ", ;
      " SWAPPATH:                                         UDK1:        :         ", ;
      " TEMPPATH:                                         UDK2:        :         ", ;
      "   SERIAL:                                         UDK3:        :         ", ;
      "  LOGFILE:                                         UDK4:        :         ", ;
      "  CFGFILE:                                         UDK5:        :         " } )
   RETURN NIL

/* The values, each as KM5VALUE gives it; a user keyword as its name in 8 columns, ": " and
   its value in 10. */
FUNCTION DV_VALUES()
   LOCAL aField

   FOR EACH aField IN DV_FIELDS()
      IF ValType( aField[ 1 ] ) == "N"
         DevPos( aField[ 2 ], aField[ 3 ] - 10 )
         DevOut( PadR( KM5NAME( aField[ 1 ] ), 8 ) + ": " + PadR( KM5VALUE( aField[ 1 ] ), 10 ) )
      ELSE
         DevPos( aField[ 2 ], aField[ 3 ] )
         DevOut( KM5VALUE( aField[ 1 ] ) )
      ENDIF
   NEXT
   RETURN NIL

STATIC PROCEDURE DrawRows( aRows )
   LOCAL i

   FOR i := 1 TO Len( aRows )
      DevPos( 3 + i, 2 )
      DevOut( aRows[ i ] )
   NEXT
   RETURN
