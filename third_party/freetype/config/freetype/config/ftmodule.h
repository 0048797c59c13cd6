/* The FreeType modules this system registers: TrueType outlines and their tables, and the
 * anti-aliasing rasteriser. Every font we ship is TrueType. */
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )

/* EOF */
