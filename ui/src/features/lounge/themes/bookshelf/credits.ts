/** The credits line at the foot of the open book's inner cover. */
import type { StoreAbout } from '../../../../data/library/types';
import { bookshelfText } from '../../../../texts/lounge';

export function creditsLine(about: StoreAbout | null | undefined): string {
  if (!about) return '';
  const developers = about.developers.join(', ');
  const publishers = about.publishers.join(', ');
  const parts: string[] = [];
  if (about.developers.length > 0) parts.push(`${bookshelfText.developedBy}${developers}`);
  if (about.publishers.length > 0 && publishers !== developers) parts.push(`${bookshelfText.publishedBy}${publishers}`);
  return parts.join(' \u00b7 ');
}
