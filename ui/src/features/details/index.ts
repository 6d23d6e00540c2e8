/** The game details dialog, as the Library, the Group tab and the Friends strip open it. */
export { GameDetailsDialog, loadDetails } from './LazyDetailsDialog';
export { lastPlayedList, libraryDetailsRecord, type DetailsRecord, type LastPlayedOn } from './detailsRecord';
export { useUpdateMark, type UpdateMark } from './updateMark';
