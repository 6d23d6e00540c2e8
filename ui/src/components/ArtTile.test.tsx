import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { steamArtUrl } from '../data/library/games';
import { ArtTile } from './ArtTile';
import { GameCase } from './GameCase';

describe('art tile', () => {
  it('falls back to the first letter when the image fails, and tries a new URL again', () => {
    const view = render(<ArtTile appId={570} name="  dota 2" art={null} />);
    const img = view.container.querySelector('img');
    expect(img).toHaveAttribute('src', steamArtUrl(570, 'header.jpg'));
    expect(img).toHaveAttribute('loading', 'lazy');
    fireEvent.error(img!);
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.textContent).toBe('D');

    view.rerender(<ArtTile appId={570} name="dota 2" art={{ header_url: 'https://cdn.example/h.jpg' }} />);
    expect(view.container.querySelector('img')).toHaveAttribute('src', 'https://cdn.example/h.jpg');
  });

  it('shows "?" for an empty name, and a Battle.net game without art shows its letter at once', () => {
    expect(render(<ArtTile appId={-5} name="   " art={{ cover_url: null }} />).container.textContent).toBe('?');
    expect(render(<ArtTile appId={-5} name="wow" art={null} />).container.textContent).toBe('W');
  });
});

describe('art held back until asked to load', () => {
  it('the header tile stays empty, then loads when allowed', () => {
    const view = render(<ArtTile appId={570} name="dota 2" art={null} size="md" load={false} />);
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.textContent).toBe('');
    view.rerender(<ArtTile appId={570} name="dota 2" art={null} size="md" load />);
    expect(view.container.querySelector('img')).toHaveAttribute('src', steamArtUrl(570, 'header.jpg'));
  });

  it('a case keeps a still placeholder, then pulses while its first address loads', () => {
    const candidates = ['https://cdn.example/a.jpg', 'https://cdn.example/b.jpg'];
    const view = render(<GameCase name="Hades" candidates={candidates} load={false} />);
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.querySelector('.case-placeholder')).toHaveClass('still');
    view.rerender(<GameCase name="Hades" candidates={candidates} load />);
    expect(view.container.querySelector('img')).toHaveAttribute('src', candidates[0]);
    expect(view.container.querySelector('.case-placeholder')).not.toHaveClass('still');
    fireEvent.load(view.container.querySelector('img')!);
    expect(view.container.querySelector('.case-placeholder')).toBeNull();
  });
});
