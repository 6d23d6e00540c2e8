/** The Library tab, as the frame shows it, and the loader of its games' chunk for the idle-time fetch. */
export { LibraryScreen, loadLibraryView } from './LibraryScreen';
