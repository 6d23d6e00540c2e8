/** The Library tab, as the frame shows it. */
export { LibraryScreen } from './LibraryScreen';
